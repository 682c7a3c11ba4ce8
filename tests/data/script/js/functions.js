function Fib(n){
  var a;
  var b;
  var t;
  var i;
  var result;
  a = 0;
  b = 1;
  for (var i=1; i <= n;i++){
    t = a + b;
    a = b;
    b = t;

  };
  result = a;
  return result;
}

function Fact(n){
  var result;
  if (n <= 1) { 
    result = 1;
  } else {
    result = n * Fact(n - 1);
  };
  return result;
}

function Gcd(a, b){
  var t;
  var result;
  while(b != 0){
    t = a%b;
    a = b;
    b = t;

  };
  result = a;
  return result;
}

function IsPrime(n){
  var i;
  var result;
  result = n > 1;
  for (var i=2; i <= n - 1;i++){
    if (n%i == 0) { 
      result = false;
      return result;

    };
  };
  return result;
}

function SumTo(n){
  var i;
  var result;
  result = 0;
  i = 0;
  do {
    i = i + 1;
    result = result + i;

  } while(!(i >= n));
  return result;
}

function Classify(n){
  var result;
  switch (n){
    case 0:
      result = 'zero';
      break;
    case 1:
    case 2:
    case 3:
      result = 'small';
      break;
    case 10:
      result = 'ten';
      break;
    default: result = 'other';
  };
  return result;
}

function Reverse(s){
  var i;
  var result;
  result = '';
  for (var i=length(s); i >= 1;i--){
    result = result + Copy(s, i, 1);
  };
  return result;
}

function Quote(s){
  var result;
  result = 'He said \"hi\", it\'s ' + s + '\r\n' + 'next line';
  return result;
}

function Shifted(n){
  var result;
  result = (1 << n) + (256 >> 2) + 3;
  return result;
}

function Mix(a, b){
  var result;
  result = ((a + b) * (a - b) / 3|0) - a%4 - (b - 1) + a * b;
  return result;
}

function Signs(x){
  var result;
  if (x > 0) { 
    result = 'positive';
  } else {
    if (x < 0) { 
      result = 'negative';
    } else {
      result = 'zero';
    };
  };
  return result;
}

function CountChars(s, c){
  var i;
  var result;
  result = 0;
  for (var i=1; i <= length(s);i++){
    if (Copy(s, i, 1) == c) { 
      result = result + 1;
    };
  };
  return result;
}

function Collatz(n){
  var result;
  result = 0;
  while(n != 1){
    if (n%2 == 0) { 
      n = (n / 2|0);
    } else {
      n = 3 * n + 1;
    };
    result = result + 1;

  };
  return result;
}

function Digits(n){
  var result;
  result = 0;
  while(n > 0){
    result = result + n%10;
    n = (n / 10|0);

  };
  return result;
}

function Max3(a, b, c){
  var result;
  result = ( a > b ? a : b);
  result = ( c > result ? c : result);
  return result;
}

function Bits(n){
  var result;
  result = '';
  do {
    result = IntToStr(n%2) + result;
    n = (n / 2|0);

  } while(!(n == 0));
  return result;
}

function Triangle(n){
  var i;
  var j;
  var result;
  result = 0;
  for (var i=1; i <= n;i++){
    for (var j=1; j <= i;j++){
      result = result + j;
    };
  };
  return result;
}

function Both(a, b){
  var result;
  result = ((a > 0) && !(b > 0)) || (a == b);
  return result;
}

function Escapes(s){
  var prefix = 'it\'s <\\/a> \"x\"';
  var result;
  result = prefix + '|' + 'back\\slash<\/script>' + '\t' + s;
  return result;
}

function Loops(n){
  var i;
  var result;
  result = 0;
  for (var i=1; i <= n;i++){
    if (i%3 == 0) { 
      continue;
    };
    if (i > 10) { 
      break;
    };
    result = result + i;

  };
  return result;
}

