unit Ping;
uses Pong;
