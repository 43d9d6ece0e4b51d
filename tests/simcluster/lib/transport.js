'use strict';
// TLS with ALPN in front of an HTTP/2 and an HTTP/1.1 server, and the one thing both hand to
// the request handler: an Exchange that knows how to answer, cut or reset on its protocol.
const crypto = require('node:crypto');
const http = require('node:http');
const http2 = require('node:http2');
const tls = require('node:tls');
const zlib = require('node:zlib');

// Go sends Content-Length on HTTP/1.1 only for bodies that fit its 2 KiB buffer; larger ones
// go chunked.
const GO_LENGTH_LIMIT_H1 = 2048;
const WRITE_PIECE = 64 * 1024;
const MADE_UP_PIECE = 1024 * 1024;  // large writes keep a made-up gibibyte quick

// The exact token "gzip" in the comma list; "gzip;q=1" does not count, as in the API server.
function acceptsGzip(headers) {
  return (headers['accept-encoding'] || '').split(',').some((t) => t.trim() === 'gzip');
}

function responseHeaders(answer, gzip) {
  const headers = {
    'audit-id': crypto.randomUUID(),
    'cache-control': 'no-cache, private',
    ...(answer.contentType != null ? { 'content-type': answer.contentType } : {}),
    ...answer.headers,
  };
  if (gzip) {
    headers['content-encoding'] = 'gzip';
    headers['vary'] = 'Accept-Encoding';
  }
  return headers;
}

// Kept on the answer: one the server holds in memory is compressed once.
function gzipped(answer) {
  answer.gzipped ??= zlib.gzipSync(answer.body, { level: 1 });
  return answer.gzipped;
}

class Exchange {
  constructor(tlsSocket, method, url, headers, httpVersion) {
    this.tlsSocket = tlsSocket;
    this.method = method;
    this.url = url;
    this.headers = headers;
    this.httpVersion = httpVersion;
  }

  // Whether the API server would compress this body for this request.
  wantsGzip(body, threshold) {
    return body.length > threshold && acceptsGzip(this.headers);
  }

  // answer: {status, contentType, body (Buffer), headers}; cut: where and how the body (as
  // sent, compressed or not) ends early (faults.cutOf); spoil, for a compressed body:
  // 'corrupt' spoils the bytes after the gzip header, 'short' ends the gzip stream before its
  // last bytes in an answer that ends well, 'trailing' sends a byte after it. Returns the
  // body's size as sent.
  respond(answer, { gzip, spoil, cut }) {
    let body = gzip ? gzipped(answer) : answer.body;
    if (gzip && spoil === 'corrupt') {
      body = Buffer.from(body);
      for (let i = 10; i < body.length - 8; i += 3) body[i] ^= 0x5a;
    }
    if (gzip && spoil === 'short') body = body.subarray(0, body.length - 12);
    if (gzip && spoil === 'trailing') body = Buffer.concat([body, Buffer.from('\n')]);
    this.send(answer.status, responseHeaders(answer, gzip), body, cut);
    return cut ? Math.min(cut.at, body.length) : body.length;
  }

  // Ends the body as cut says, once its first bytes went out.
  cutBody(cut, close) {
    // Outside the write's callback: a TCP reset from within it crashes Node's HTTP/2 session.
    if (cut.by === 'reset') setImmediate(() => this.reset());
    else if (cut.by === 'close') close();
    // 'stall': nothing more is sent; the client's own limits end the wait.
  }

  // A list answer of exactly `size` bytes made up as it goes (never held whole), sent as fast
  // as the client reads it.
  streamMadeUpList(answer, size) {
    const head = Buffer.from('{"kind":"PodList","apiVersion":"v1","metadata":{},"items":[');
    const item = '{"metadata":{"name":"filler"}},';
    const piece = Buffer.from(item.repeat(Math.ceil(MADE_UP_PIECE / item.length)));
    const headers = responseHeaders(answer, false);
    headers['content-length'] = size;
    const out = this.startStream(answer.status, headers);
    let sent = 0;
    const pump = () => {
      while (sent < size && !out.destroyed) {
        const chunk = sent === 0 ? head : piece;
        const part = chunk.subarray(0, Math.min(chunk.length, size - sent));
        sent += part.length;
        if (sent >= size) return out.end(part);
        if (!out.write(part)) return out.once('drain', pump);
      }
    };
    out.on('error', () => {}); // the client giving up is the point
    pump();
  }

  // Drops the connection with a TCP reset, so the client reads "connection reset by peer".
  reset() {
    const tcp = this.tlsSocket._parent;
    if (tcp && tcp._handle && typeof tcp.resetAndDestroy === 'function') tcp.resetAndDestroy();
    else this.tlsSocket.destroy();
  }
}

class Http1Exchange extends Exchange {
  constructor(req, res) {
    super(req.socket, req.method, req.url, req.headers, req.httpVersion);
    this.res = res;
    req.resume();
  }

  send(status, headers, body, cut) {
    if (cut || body.length <= GO_LENGTH_LIMIT_H1) headers['content-length'] = body.length;
    this.res.writeHead(status, headers);
    if (cut) {
      this.res.write(body.subarray(0, cut.at), () => this.cutBody(cut, () => this.tlsSocket.destroy()));
      return;
    }
    for (let at = 0; at < body.length; at += WRITE_PIECE) this.res.write(body.subarray(at, at + WRITE_PIECE));
    this.res.end();
  }

  startStream(status, headers) {
    this.res.writeHead(status, headers);
    return this.res;
  }

  closeConnectionAfterAnswer() {}
}

// HTTP/2 answers always carry Content-Length and end the stream with their last DATA frame:
// libcurl 7.88 resets streams whose end it cannot tell from those, and Node's nghttp2 drops a
// connection after 1000 such resets, which kube-apiserver (Go) never does.
class Http2Exchange extends Exchange {
  constructor(stream, headers, tlsSocket) {
    super(tlsSocket, headers[':method'], headers[':path'], headers, '2.0');
    this.stream = stream;
    stream.on('error', () => {}); // a client going away mid-answer is not a server fault
    stream.resume();
  }

  send(status, headers, body, cut) {
    if (this.stream.destroyed) return;
    if (!cut) headers['content-length'] = body.length;
    // Waiting for trailers holds back END_STREAM, so a cut stream ends with RST_STREAM only.
    this.stream.respond({ ':status': status, ...headers }, { waitForTrailers: Boolean(cut) });
    if (cut) {
      this.stream.write(body.subarray(0, cut.at), () =>
        this.cutBody(cut, () => this.stream.close(http2.constants.NGHTTP2_INTERNAL_ERROR)),
      );
      return;
    }
    this.stream.end(body);
  }

  startStream(status, headers) {
    this.stream.respond({ ':status': status, ...headers });
    return this.stream;
  }

  // As kube-apiserver does after a 401: no further requests on this connection.
  closeConnectionAfterAnswer() {
    const session = this.stream.session;
    this.stream.on('close', () => session.destroyed || session.close());
  }
}

// Listens with the given TLS options; every request becomes onExchange(exchange).
function createListener(tlsOptions, { http1Only }, onExchange) {
  // The session only shows a guarded proxy of its socket; keep the socket itself for resets.
  const sockets = new WeakMap();
  let connecting = null;
  const h2 = http2.createServer({ maxSessionMemory: 256 });
  h2.on('session', (session) => sockets.set(session, connecting));
  h2.on('stream', (stream, headers) => onExchange(new Http2Exchange(stream, headers, sockets.get(stream.session))));
  const h1 = http.createServer((req, res) => onExchange(new Http1Exchange(req, res)));
  const server = tls.createServer({ ...tlsOptions, ALPNProtocols: http1Only ? ['http/1.1'] : ['h2', 'http/1.1'] });
  server.on('secureConnection', (socket) => {
    if (socket.alpnProtocol !== 'h2') return h1.emit('connection', socket);
    connecting = socket; // 'session' fires synchronously from this emit
    h2.emit('connection', socket);
    connecting = null;
  });
  server.on('tlsClientError', () => {}); // a client refusing our certificate is a test case
  return server;
}

module.exports = { createListener };
