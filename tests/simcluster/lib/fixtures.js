'use strict';
// Reads the sample API objects of the fixtures folder (tests/fixtures); YAML goes through the
// yaml2json tool built with the tests.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

class Fixtures {
  constructor(root, yaml2json) {
    this.root = root;
    this.yaml2json = yaml2json;
    this.cache = new Map();
  }

  // The parsed document at a path relative to the fixtures folder.
  read(relative) {
    if (!this.cache.has(relative)) this.cache.set(relative, this.load(this.resolve(relative)));
    return structuredClone(this.cache.get(relative));
  }

  // The raw bytes of a fixture, for bodies that must go out exactly as written.
  readBytes(relative) {
    return fs.readFileSync(this.resolve(relative));
  }

  resolve(relative) {
    if (typeof relative !== 'string' || path.isAbsolute(relative) || relative.split(/[\\/]/).includes('..')) {
      throw new Error(`fixture path must be relative to the fixtures folder: ${relative}`);
    }
    const file = path.join(this.root, relative);
    if (!fs.existsSync(file)) throw new Error(`fixture not found: ${file}`);
    return file;
  }

  load(file) {
    if (!/\.ya?ml$/.test(file)) return JSON.parse(fs.readFileSync(file, 'utf8'));
    if (!this.yaml2json || !fs.existsSync(this.yaml2json)) {
      throw new Error(`reading ${file} needs the yaml2json tool (--yaml2json; build target simcluster_yaml2json)`);
    }
    return JSON.parse(execFileSync(this.yaml2json, [file], { encoding: 'utf8', timeout: 10000 }));
  }
}

module.exports = { Fixtures };
