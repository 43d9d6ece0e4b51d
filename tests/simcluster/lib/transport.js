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

  // answer: {status, contentType, body (Buffer), headers}; truncateAt: bytes of the (possibly
  // compressed) body to send before the stream or connection is cut. Returns the body's size
  // as sent.
  respond(answer, { gzip, truncateAt }) {
    const body = gzip ? zlib.gzipSync(answer.body, { level: 1 }) : answer.body;
    this.send(answer.status, responseHeaders(answer, gzip), body, truncateAt);
    return truncateAt === undefined ? body.length : Math.min(truncateAt, body.length);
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

  send(status, headers, body, truncateAt) {
    if (truncateAt !== undefined || body.length <= GO_LENGTH_LIMIT_H1) headers['content-length'] = body.length;
    this.res.writeHead(status, headers);
    if (truncateAt !== undefined) {
      this.res.write(body.subarray(0, truncateAt), () => this.tlsSocket.destroy());
      return;
    }
    for (let at = 0; at < body.length; at += WRITE_PIECE) this.res.write(body.subarray(at, at + WRITE_PIECE));
    this.res.end();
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

  send(status, headers, body, truncateAt) {
    if (this.stream.destroyed) return;
    if (truncateAt === undefined) headers['content-length'] = body.length;
    // Waiting for trailers holds back END_STREAM, so a cut stream ends with RST_STREAM only.
    this.stream.respond({ ':status': status, ...headers }, { waitForTrailers: truncateAt !== undefined });
    if (truncateAt !== undefined) {
      this.stream.write(body.subarray(0, truncateAt), () =>
        this.stream.close(http2.constants.NGHTTP2_INTERNAL_ERROR),
      );
      return;
    }
    this.stream.end(body);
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
