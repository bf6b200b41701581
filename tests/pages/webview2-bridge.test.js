// The WebView2 page bridge's script (src/platform/windows/shell/web_bridge.js) in Chromium, the
// engine under WebView2, with a stand-in for window.chrome.webview that answers as the host
// does: each call's message, the replies that settle it, and what is ignored.
'use strict';

const { test, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser } = require('./support');

const BRIDGE = fs.readFileSync(
  path.join(__dirname, '..', '..', 'src', 'platform', 'windows', 'shell', 'web_bridge.js'),
  'utf8',
);
const APP = 'https://skydrift.example/';

// The host: "echo" replies with its args, "fail" rejects, "twice" replies twice, "stray" sends
// replies for other ids first, "silent" never replies. Replies come later, as web messages do.
const HOST = `(() => {
  const listeners = [];
  const posted = [];
  const send = (data) => setTimeout(() => listeners.forEach((fn) => fn({ data })), 0);
  window.__posted = posted;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) {
      posted.push(JSON.parse(JSON.stringify(message)));
      const { id, command, args } = message;
      if (command === 'echo') send({ id, value: args });
      if (command === 'fail') send({ id, error: 'Command fail not found' });
      if (command === 'twice') { send({ id, value: '1' }); send({ id, value: '2' }); }
      if (command === 'stray') {
        send({ id: id + 100, value: '"not yours"' });
        send('not an object');
        send({ value: '"no id"' });
        send({ id, value: '"yours"' });
      }
      if (command === 'bad_json') send({ id, value: '{not json' });
    },
    addEventListener(type, fn) { if (type === 'message') listeners.push(fn); },
  };
})();`;

let browser;
let context;
let page;

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
});

async function open({ host = true } = {}) {
  context = await browser.newContext();
  if (host) await context.addInitScript(HOST);
  await context.addInitScript(BRIDGE);
  page = await context.newPage();
  await page.route(`${APP}**`, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<!doctype html><title>t</title>' }),
  );
  await page.goto(`${APP}index.html`);
}

afterEach(async () => {
  await context?.close();
});

const call = (command, argsExpression) =>
  page.evaluate(
    `window.__skydriftBridge.invoke(${JSON.stringify(command)}, ${argsExpression})
       .then((value) => ({ value }), (e) => ({ error: e instanceof Error ? e.message : 'not an Error' }))`,
  );

test('each call posts its id, command and args as JSON text; the reply resolves it', async () => {
  await open();
  assert.deepEqual(await call('echo', '{ a: [1, 2], s: "x" }'), { value: { a: [1, 2], s: 'x' } });
  assert.deepEqual(await call('echo', 'undefined'), { value: {} });
  assert.deepEqual(await page.evaluate('window.__posted'), [
    { id: 1, command: 'echo', args: '{"a":[1,2],"s":"x"}', bytes: false },
    { id: 2, command: 'echo', args: '{}', bytes: false },
  ]);
});

test('an error reply rejects with an Error of its text', async () => {
  await open();
  assert.deepEqual(await call('fail', '{}'), { error: 'Command fail not found' });
});

test('bytes go as a flag with no text', async () => {
  await open();
  await page.evaluate(`window.__skydriftBridge.invoke('silent', new Uint8Array([1, 2, 3])); 0`);
  await page.evaluate(`window.__skydriftBridge.invoke('silent', new ArrayBuffer(4)); 0`);
  assert.deepEqual(await page.evaluate('window.__posted'), [
    { id: 1, command: 'silent', args: '', bytes: true },
    { id: 2, command: 'silent', args: '', bytes: true },
  ]);
});

test('args that are not JSON reject at once and post nothing', async () => {
  await open();
  assert.deepEqual(await call('echo', '{ big: 1n }'), {
    error: 'Do not know how to serialize a BigInt',
  });
  assert.deepEqual(await page.evaluate('window.__posted'), []);
});

test('replies for other calls, without an id or not objects are ignored; the first reply counts', async () => {
  await open();
  assert.deepEqual(await call('stray', '{}'), { value: 'yours' });
  assert.deepEqual(await call('twice', '{}'), { value: 1 });
  // The second reply of "twice" found no call: the next call still gets its own.
  assert.deepEqual(await call('echo', '{ n: 3 }'), { value: { n: 3 } });
  assert.deepEqual(await call('bad_json', '{}'), {
    error: await page.evaluate(`(() => { try { JSON.parse('{not json'); } catch (e) { return e.message; } })()`),
  });
});

test('the bridge cannot be replaced by the page', async () => {
  await open();
  const kept = await page.evaluate(`(() => {
    const before = window.__skydriftBridge;
    const invoke = before.invoke;
    try { window.__skydriftBridge = { invoke: () => 'mine' }; } catch (e) {}
    try { before.invoke = () => 'mine'; } catch (e) {}
    return window.__skydriftBridge === before && before.invoke === invoke &&
      Object.keys(window).indexOf('__skydriftBridge') === -1;
  })()`);
  assert.equal(kept, true);
});

test('outside WebView2 (no window.chrome.webview) no bridge is made', async () => {
  await open({ host: false });
  assert.equal(await page.evaluate('typeof window.__skydriftBridge'), 'undefined');
});
