{ engine only: a cycle of units is an error, not endless recursion. }
program Cycle;
uses Ping;
WriteLn('not reached');
