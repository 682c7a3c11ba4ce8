unit Pong;
uses Ping;
