// a lone CRstays; CR LF pairs become LF
console.log("x");
