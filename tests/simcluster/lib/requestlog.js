'use strict';
// One JSON line per request, written before the answer goes out so a test that has seen the
// answer always finds the line.
const fs = require('node:fs');

class RequestLog {
  constructor(file) {
    this.fd = file ? fs.openSync(file, 'a') : null;
  }

  write(entry) {
    if (this.fd !== null) fs.writeSync(this.fd, JSON.stringify(entry) + '\n');
  }

  close() {
    if (this.fd !== null) fs.closeSync(this.fd);
    this.fd = null;
  }
}

module.exports = { RequestLog };
