'use strict';
// Label selectors as the API server reads the labelSelector parameter: `key=value`, `key==value`,
// `key!=value`, `key in (a,b)`, `key notin (a,b)`, `key` (exists), `!key` (does not exist), joined
// by commas. A selector that does not parse throws with the server's message.

const SPECIAL = new Set([' ', '\t', '\n', '\r', ',', '=', '!', '(', ')', '<', '>']);

// Tokens: {t: 'id'|'op'|'(' |')'|','|'end', v}
function lex(text) {
  const tokens = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === ' ' || c === '\t' || c === '\n' || c === '\r') {
      i++;
    } else if (c === '(' || c === ')' || c === ',') {
      tokens.push({ t: c, v: c });
      i++;
    } else if (c === '=' || c === '!' || c === '<' || c === '>') {
      const two = text.slice(i, i + 2);
      const op = two === '==' || two === '!=' ? two : c;
      tokens.push({ t: op === '!' ? '!' : 'op', v: op });
      i += op.length;
    } else {
      let j = i;
      while (j < text.length && !SPECIAL.has(text[j])) j++;
      const word = text.slice(i, j);
      tokens.push({ t: word === 'in' || word === 'notin' ? 'op' : 'id', v: word });
      i = j;
    }
  }
  tokens.push({ t: 'end', v: '' });
  return tokens;
}

function parse(text) {
  const tokens = lex(text);
  let at = 0;
  const peek = () => tokens[at];
  const next = () => tokens[at++];
  const shown = (tok) => (tok.t === 'end' ? '' : tok.v);
  const requirements = [];
  if (peek().t === 'end') return requirements;
  for (;;) {
    let tok = next();
    let negated = false;
    if (tok.t === '!') {
      negated = true;
      tok = next();
    }
    if (tok.t !== 'id') {
      const what = negated ? 'identifier after \'!\'' : '!, identifier, or \'end of string\'';
      throw new Error(`found '${shown(tok)}', expected: ${what}`);
    }
    const key = tok.v;
    if (negated) {
      requirements.push({ key, op: '!' });
    } else if (peek().t === ',' || peek().t === 'end') {
      requirements.push({ key, op: 'exists' });
    } else {
      const op = next();
      if (op.t !== 'op' || op.v === '<' || op.v === '>')
        throw new Error(`unable to parse requirement: found '${shown(op)}', expected: in, notin, =, ==, !=, gt, lt`);
      const values = [];
      if (op.v === 'in' || op.v === 'notin') {
        if (next().t !== '(') throw new Error(`unable to parse requirement: found '${shown(tokens[at - 1])}', expected: '('`);
        for (;;) {
          const value = next();
          if (value.t === 'id') values.push(value.v);
          else if (value.t === ')' && values.length === 0) break;
          else throw new Error(`unable to parse requirement: found '${shown(value)}', expected: ',', ')' or identifier`);
          const sep = next();
          if (sep.t === ')') break;
          if (sep.t !== ',') throw new Error(`unable to parse requirement: found '${shown(sep)}', expected: ',' or ')'`);
        }
      } else {
        const value = peek().t === 'id' ? next().v : '';
        values.push(value);
      }
      requirements.push({ key, op: op.v === '==' ? '=' : op.v, values });
    }
    const sep = next();
    if (sep.t === 'end') return requirements;
    if (sep.t !== ',') throw new Error(`found '${shown(sep)}', expected: ',' or 'end of string'`);
    if (peek().t !== 'id' && peek().t !== '!')
      throw new Error(`found '${shown(peek())}', expected: identifier after ','`);
  }
}

function matches(requirements, labels) {
  const has = (key) => Object.prototype.hasOwnProperty.call(labels, key);
  return requirements.every(({ key, op, values }) => {
    switch (op) {
      case 'exists':
        return has(key);
      case '!':
        return !has(key);
      case '=':
      case 'in':
        return has(key) && values.includes(labels[key]);
      default: // '!=' and 'notin' also select objects without the label
        return !has(key) || !values.includes(labels[key]);
    }
  });
}

module.exports = { parse, matches };
