// Helpers of the page tests: a tiny HTTP server for the ui/ folder on 127.0.0.1 (with the video
// asset replaced by a test's choice) and Debian's Chromium driven through playwright-core.
'use strict';

const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const UI_DIR = path.resolve(process.env.SKYDRIFT_UI_DIR || path.join(__dirname, '../../ui'));
const FIXTURES = path.join(__dirname, 'fixtures');
const VIDEO_PATH = '/show/fly-2016.webm';
const BOXES_PATH = '/show/fly-2016.boxes.json';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webm': 'video/webm',
};

const fixture = (name) => fs.readFileSync(path.join(FIXTURES, name));

// Serves ui/ read-only. `video` is what show/fly-2016.webm answers: a Buffer, or a number for an
// error status; `videoDelayMs` holds that answer back. `boxes`, when set, is what
// show/fly-2016.boxes.json answers in the same way (else ui/'s file for the real video).
// `requests` lists every path asked for.
async function startServer() {
  const server = {
    video: null,
    videoDelayMs: 0,
    boxes: null,
    requests: [],
  };
  const httpServer = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const name = decodeURIComponent(url.pathname);
    server.requests.push(name);
    const answer = (status, type, body) => {
      res.writeHead(status, { 'Content-Type': type, 'Content-Length': body.length, 'Cache-Control': 'no-store' });
      res.end(body);
    };
    if (req.method !== 'GET') return answer(405, 'text/plain', Buffer.from('method'));
    if (name === VIDEO_PATH) {
      const { video } = server;
      setTimeout(() => {
        if (Buffer.isBuffer(video)) answer(200, TYPES['.webm'], video);
        else answer(typeof video === 'number' ? video : 404, 'text/plain', Buffer.from('no video'));
      }, server.videoDelayMs);
      return undefined;
    }
    if (name === BOXES_PATH && server.boxes !== null) {
      const { boxes } = server;
      if (Buffer.isBuffer(boxes)) return answer(200, TYPES['.json'], boxes);
      return answer(boxes, 'text/plain', Buffer.from('no boxes'));
    }
    const file = path.join(UI_DIR, path.normalize(name));
    const type = TYPES[path.extname(file)];
    if (name.includes('..') || !file.startsWith(UI_DIR + path.sep) || !type || !fs.existsSync(file)) {
      return answer(404, 'text/plain', Buffer.from('not found'));
    }
    return answer(200, type, fs.readFileSync(file));
  });
  await new Promise((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  server.origin = `http://127.0.0.1:${httpServer.address().port}`;
  server.close = () => new Promise((resolve) => httpServer.close(resolve));
  return server;
}

// `options` adds to the launch options (an `env` of its own, say).
function launchBrowser(options = {}) {
  return chromium.launch({
    ...options,
    executablePath: process.env.SKYDRIFT_CHROMIUM || '/usr/bin/chromium',
    args: [
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
}

// A fontconfig file in `dir` that puts `font` first for sans-serif (and so for system-ui):
// a browser launched with FONTCONFIG_FILE set to it draws the desktop's text in that font.
function fontconfigFor(font, dir) {
  const file = path.join(dir, `${font.replace(/[^A-Za-z0-9]/g, '')}.conf`);
  fs.writeFileSync(
    file,
    '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n' +
      '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n' +
      '  <match target="pattern"><test qual="any" name="family"><string>sans-serif</string></test>\n' +
      `    <edit name="family" mode="prepend" binding="strong"><string>${font}</string></edit></match>\n` +
      '</fontconfig>\n',
  );
  return file;
}

// The calls the page recorded without a bridge.
const calls = (page) => page.evaluate(() => window.__skydrift || []);

// Waits until the page has recorded a call of `command`; returns every call so far.
async function waitForCall(page, command, timeout = 60000) {
  await page.waitForFunction((c) => (window.__skydrift || []).some(([name]) => name === c), command, {
    timeout,
    polling: 50,
  });
  return calls(page);
}

module.exports = { startServer, launchBrowser, fontconfigFor, fixture, calls, waitForCall };
