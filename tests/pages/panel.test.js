// The panel page in Chromium, opened outside the app: no bridge, so the page records its calls
// in window.__calls and answers them from its demonstration state. Time is Playwright's clock,
// paused, so a countdown moves only when a test moves it.
'use strict';

const { describe, test, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, launchBrowser, fontconfigFor } = require('./support');

const LINKS = JSON.parse(fs.readFileSync(path.join(__dirname, '../../ui/links.json'), 'utf8')).about;

// A state as the app sends it; `changes` replaces members, `pomo` its pomodoro.
const appState = (changes = {}, pomo = {}) => ({
  enabled: true,
  mode: 'pomodoro',
  muted: false,
  work: 25,
  break: 5,
  from: 30,
  to: 90,
  login: false,
  dark: false,
  nextHour: '15:00',
  version: '1.0.0',
  ...changes,
  pomo: { run: 'ready', phase: 'work', left: null, ticking: false, ...pomo },
});

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh 344 x 506 page on a paused clock; `errors` collects the page's uncaught exceptions,
// `outside` every request that left the page's own origin.
// `init` runs in the page before its own script (a bridge of the test's, say).
async function openPage(query = '', { on = browser, init = null } = {}) {
  const context = await on.newContext({ viewport: { width: 344, height: 506 } });
  const page = await context.newPage();
  if (init) await page.addInitScript(init);
  const opened = { context, page, errors: [], outside: [] };
  page.on('pageerror', (e) => opened.errors.push(e.message));
  page.on('request', (r) => {
    if (!r.url().startsWith(`${server.origin}/`)) opened.outside.push(r.url());
  });
  const start = new Date('2026-11-10T16:20:00Z').getTime();
  await page.clock.install({ time: start });
  await page.clock.pauseAt(start + 60_000);
  await page.goto(`${server.origin}/panel.html${query}`);
  await page.waitForFunction(() => document.querySelector('[data-link="model"]').hasAttribute('href'));
  return opened;
}

const calls = (page) => page.evaluate(() => window.__calls);
const callsAfterLoad = async (page) => (await calls(page)).slice(1); // past panel_hello
const clearCalls = (page) => page.evaluate(() => window.__calls.splice(0));
const render = (page, state, seq) => page.evaluate(([s, q]) => (q === undefined ? window.render(s) : window.render(s, q)), [state, seq]);
const text = (page, selector) => page.locator(selector).evaluate((e) => e.textContent);
const timeText = (page) => page.locator('#time').evaluate((e) => e.firstChild?.textContent ?? '');
const buttons = (page) => page.locator('#btns button').allTextContents();
const attr = (page, selector, name) => page.locator(selector).getAttribute(name);
const color = (page, selector, property = 'color') =>
  page.locator(selector).evaluate((e, p) => getComputedStyle(e)[p], property);

let opened;
let page;
const use = async (query, options) => {
  opened = await openPage(query, options);
  page = opened.page;
};

// A bridge that answers as the app does, but only when the test lets it: the app's reply comes
// after the page has gone on (the focus moved on, another field typed in), as a reply from
// another process does. `window.__late.answer()` answers every held call, oldest first.
function lateBridge() {
  const held = [];
  let kept = null;
  const copy = (v) => JSON.parse(JSON.stringify(v));
  const ranges = { work: [1, 180], break: [1, 60], from: [1, 600], to: [1, 600] };
  const set = (key, value) => {
    if (!ranges[key]) return;
    const n = Number.isInteger(value) && value >= 0 ? value : 0;
    kept[key] = Math.min(ranges[key][1], Math.max(ranges[key][0], n));
    if (key === 'from' && kept.to < kept.from) kept.to = kept.from;
    if (key === 'to' && kept.from > kept.to) kept.from = kept.to;
  };
  window.__late = {
    calls: [],
    start(state) {
      kept = copy(state);
      window.render(copy(kept));
    },
    answer() {
      for (const { command, args, resolve } of held.splice(0)) {
        if (command === 'panel_set') set(args.key, args.value);
        resolve(command === 'panel_set' || command === 'panel_action' ? copy(kept) : null);
      }
    },
    kept: () => copy(kept),
  };
  window.__skydriftBridge = {
    invoke(command, args) {
      window.__late.calls.push([command, copy(args)]);
      return new Promise((resolve) => held.push({ command, args, resolve }));
    },
  };
}
afterEach(async () => {
  if (opened) {
    assert.deepEqual(opened.errors, [], 'the page threw');
    assert.deepEqual(opened.outside, [], 'the page reached outside its bundle');
    await opened.context.close();
  }
  opened = null;
});

describe('drawing a state', () => {
  beforeEach(() => use(''));

  const cases = [
    {
      name: 'off, in the hourly mode: Paused, the groups faded',
      state: appState({ enabled: false, mode: 'hourly' }),
      next: 'Paused',
      paused: true,
    },
    {
      name: 'off with a running pomodoro: shown as paused, with Resume',
      state: appState({ enabled: false }, { run: 'running', phase: 'work', left: 600, ticking: true }),
      phase: 'Work · paused',
      time: '10:00',
      btns: ['Resume', 'Reset'],
      paused: true,
    },
    {
      name: 'ready: the work length in grey and only Start',
      state: appState({ work: 25 }),
      phase: 'Work',
      time: '25:00',
      idle: true,
      btns: ['Start'],
    },
    {
      name: 'running work on the hourly line: the next hour',
      state: appState({ mode: 'hourly' }, { run: 'running', left: 7.01, ticking: false }),
      phase: 'Work',
      time: '0:08',
      btns: ['Pause', 'Reset'],
      next: 'Next show at 15:00',
    },
    {
      name: 'paused in the break',
      state: appState({}, { run: 'paused', phase: 'rest', left: 59.5 }),
      phase: 'Break · paused',
      time: '1:00',
      btns: ['Resume', 'Reset'],
    },
    {
      name: 'a null "left" reads 0:00',
      state: appState({}, { run: 'running', phase: 'rest', left: null, ticking: true }),
      phase: 'Break',
      time: '0:00',
      btns: ['Pause', 'Reset'],
    },
    {
      name: 'no pomodoro at all: ready in the work phase',
      state: { ...appState({ work: 40 }), pomo: undefined },
      phase: 'Work',
      time: '40:00',
      idle: true,
      btns: ['Start'],
    },
    {
      name: 'wrong-typed members fall back without an exception',
      state: { enabled: 'yes', mode: 7, work: '25', break: null, from: 2.5, to: {}, pomo: 'run', version: [1], nextHour: {} },
      phase: 'Work',
      time: '0:00',
      idle: true,
      btns: ['Start'],
      next: 'Paused',
      paused: true,
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await render(page, c.state);
      if (c.phase) assert.equal(await text(page, '#phase'), c.phase);
      if (c.time) assert.equal(await timeText(page), c.time);
      if (c.btns) assert.deepEqual(await buttons(page), c.btns);
      if (c.next) assert.equal(await text(page, '#next'), c.next);
      if (c.idle !== undefined) {
        assert.equal(await page.locator('#time').evaluate((e) => e.classList.contains('idle')), c.idle);
        assert.equal(await color(page, '#time'), 'rgb(107, 107, 112)'); // --sub
      }
      const paused = c.paused === true;
      assert.equal(await page.locator('.main-panel').evaluate((e) => e.classList.contains('paused')), paused);
      await page.waitForFunction((p) => getComputedStyle(document.querySelector('.groups')).opacity === p, paused ? '0.45' : '1');
    });
  }

  test('every switch, mode button, mode block and field follows the state', async () => {
    await render(page, appState({ enabled: true, muted: true, login: false, mode: 'random', from: 12, to: 345, work: 50, break: 10 }));
    assert.deepEqual(
      await page.locator('button.switch').evaluateAll((all) => all.map((s) => [s.dataset.key, s.getAttribute('aria-checked')])),
      [['enabled', 'true'], ['muted', 'true'], ['login', 'false']],
    );
    assert.deepEqual(
      await page.locator('[role=radio]').evaluateAll((all) => all.map((b) => b.getAttribute('aria-checked'))),
      ['false', 'false', 'true'],
    );
    assert.deepEqual(
      await page.locator('[data-body]').evaluateAll((all) => all.map((g) => [g.dataset.body, g.getAttribute('aria-hidden'), getComputedStyle(g).visibility])),
      [['pomodoro', 'true', 'hidden'], ['hourly', 'true', 'hidden'], ['random', 'false', 'visible']],
    );
    assert.deepEqual(await page.locator('input.num').evaluateAll((all) => all.map((f) => f.value)), ['50', '10', '12', '345']);
    assert.equal(await text(page, '#random-note'), 'The car comes at a random moment, from 12 to 345 minutes after the last show.');
    assert.equal(await text(page, '#ver'), 'Version 1.0.0');
  });

  test('the dark theme comes with "dark", and goes with it', async () => {
    await render(page, appState({ dark: true }));
    assert.equal(await page.evaluate(() => document.documentElement.className), 'dark');
    assert.equal(await color(page, 'body', 'backgroundColor'), 'rgb(0, 0, 0)');
    assert.equal(await color(page, '.main-panel > .card >> nth=0', 'backgroundColor'), 'rgb(28, 28, 30)');
    await render(page, appState({ dark: false }));
    assert.equal(await page.evaluate(() => document.documentElement.className), '');
    assert.equal(await color(page, 'body', 'backgroundColor'), 'rgb(242, 242, 247)');
  });

  test('nothing happens without a state', async () => {
    await render(page, appState({ work: 33 }));
    for (const nothing of [null, undefined, 5, 'state', []]) {
      await page.evaluate((s) => window.render(s), nothing);
    }
    assert.equal(await timeText(page), '33:00');
  });

  test('the time and the buttons are replaced only when they change', async () => {
    await render(page, appState({}, { run: 'running', left: 90, ticking: false }));
    await page.evaluate(() => {
      window.__pause = document.querySelector('#btns button');
      window.__time = document.querySelector('#time').firstChild;
    });
    await render(page, appState({ muted: true }, { run: 'running', left: 90, ticking: false }));
    assert.equal(await page.evaluate(() => window.__pause === document.querySelector('#btns button')), true);
    assert.equal(await page.evaluate(() => window.__time === document.querySelector('#time').firstChild), true);
  });
});

describe('the countdown', () => {
  beforeEach(() => use(''));

  test('"left" 61.2 while ticking shows 1:02 and turns to 1:01 just after the whole second', async () => {
    await render(page, appState({}, { run: 'running', left: 61.2, ticking: true }));
    assert.equal(await timeText(page), '1:02');
    await page.clock.runFor(205);
    assert.equal(await timeText(page), '1:02');
    await page.clock.runFor(10);
    assert.equal(await timeText(page), '1:01');
    await page.clock.runFor(1000);
    assert.equal(await timeText(page), '1:00');
  });

  test('a whole number of seconds turns 10 ms after each second', async () => {
    await render(page, appState({}, { run: 'running', left: 3, ticking: true }));
    assert.equal(await timeText(page), '0:03');
    await page.clock.runFor(1005);
    assert.equal(await timeText(page), '0:03');
    await page.clock.runFor(10);
    assert.equal(await timeText(page), '0:02');
  });

  test('it stops at 0:00 and never goes below', async () => {
    await render(page, appState({}, { run: 'running', left: 1.5, ticking: true }));
    await page.clock.runFor(5000);
    assert.equal(await timeText(page), '0:00');
  });

  const still = [
    ['not ticking', appState({}, { run: 'paused', left: 61.2, ticking: false }), '1:02'],
    ['ticking outside the pomodoro mode', appState({ mode: 'random' }, { run: 'running', left: 61.2, ticking: true }), '1:02'],
  ];
  for (const [name, state, shown] of still) {
    test(`it stands still when ${name}`, async () => {
      await render(page, state);
      await page.clock.runFor(3000);
      assert.equal(await timeText(page), shown);
    });
  }

  test('a new state restarts it from its own "left"', async () => {
    await render(page, appState({}, { run: 'running', left: 10.5, ticking: true }));
    await page.clock.runFor(3000);
    assert.equal(await timeText(page), '0:08');
    await render(page, appState({}, { run: 'running', left: 100, ticking: true }));
    assert.equal(await timeText(page), '1:40');
  });

  test('commit stops it; the next state starts it again', async () => {
    await render(page, appState({}, { run: 'running', left: 30, ticking: true }));
    await page.evaluate(() => window.commit(false));
    await page.clock.runFor(3000);
    assert.equal(await timeText(page), '0:30');
    await render(page, appState({}, { run: 'running', left: 30, ticking: true }));
    await page.clock.runFor(2015);
    assert.equal(await timeText(page), '0:28');
  });
});

describe('the minutes fields', () => {
  beforeEach(() => use(''));

  const field = (key) => page.locator(`input.num[data-key="${key}"]`);
  const type = async (key, typed) => {
    await field(key).click();
    await field(key).fill(typed);
  };

  // [key, typed, shown afterwards, sent value or null]
  const enter = [
    ['to', '700', '600', 600],
    ['work', '2.5', '25', null],
    ['work', '25', '25', null],
    ['work', ' 45 ', '45', 45],
    ['work', '0', '1', 1],
    ['break', '-5', '1', 1],
    ['break', '+61', '60', 60],
    ['from', 'ten', '30', null],
    ['from', '', '30', null],
    ['from', '1e2', '30', null],
  ];
  for (const [key, typed, shown, sent] of enter) {
    test(`"${typed}" in ${key} and Enter shows ${shown} and sends ${sent ?? 'nothing'}`, async () => {
      // The demonstration state, whose replies are drawn, shows the field's mode.
      if (key === 'from' || key === 'to') await page.click('[data-mode="random"]');
      await clearCalls(page);
      await type(key, typed);
      await page.keyboard.press('Enter');
      assert.equal(await field(key).inputValue(), shown);
      assert.deepEqual(await calls(page), sent === null ? [] : [['panel_set', { key, value: sent }]]);
      // Enter leaves the number selected, ready to be typed over.
      assert.deepEqual(await field(key).evaluate((f) => [document.activeElement === f, f.selectionStart, f.selectionEnd]), [true, 0, shown.length]);
    });
  }

  test('leaving the field commits it, and the reply is drawn', async () => {
    await render(page, appState({ mode: 'random', from: 30, to: 90 }));
    await clearCalls(page);
    await type('from', '95');
    await page.keyboard.press('Tab');
    assert.deepEqual(await calls(page), [['panel_set', { key: 'from', value: 95 }]]);
    // The demonstration state raises "to" as the app does, and the page draws that reply.
    assert.equal(await field('to').inputValue(), '95');
  });

  test('Escape while typing keeps the number, then asks the app to close', async () => {
    await render(page, appState());
    await clearCalls(page);
    await type('work', '45');
    const prevented = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
      document.activeElement.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(prevented, true);
    assert.deepEqual(await calls(page), [
      ['panel_set', { key: 'work', value: 45 }],
      ['panel_action', { name: 'close' }],
    ]);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
  });

  test('a state that arrives while a field has the focus leaves that field alone', async () => {
    await render(page, appState({ work: 25, break: 5 }));
    await type('work', '4');
    await render(page, appState({ work: 30, break: 9 }));
    assert.equal(await field('work').inputValue(), '4');
    assert.equal(await field('break').inputValue(), '9');
  });

  test('Work and Break stand 14 px apart', async () => {
    const gap = await page.evaluate(() => {
      const labels = Array.from(document.querySelectorAll('[data-body="pomodoro"] .fields > *'));
      const min = labels.find((e) => e.textContent === 'min').getBoundingClientRect();
      const brk = labels.find((e) => e.textContent === 'Break').getBoundingClientRect();
      return brk.left - min.right;
    });
    assert.equal(gap, 14);
  });

  test('commit(true) commits the field being typed, then says bye once the number has been sent', async () => {
    await render(page, appState());
    await clearCalls(page);
    await type('break', '12');
    await page.evaluate(() => window.commit(true));
    await page.waitForFunction(() => window.__calls.length === 2);
    assert.deepEqual(await calls(page), [
      ['panel_set', { key: 'break', value: 12 }],
      ['panel_bye', {}],
    ]);
  });
});

describe('the minutes fields, with replies that come late', () => {
  beforeEach(() => use('', { init: lateBridge }));

  const field = (key) => page.locator(`input.num[data-key="${key}"]`);
  const lateCalls = () => page.evaluate(() => window.__late.calls.filter(([c]) => c !== 'panel_hello'));
  const answer = async () => {
    await page.evaluate(async () => {
      window.__late.answer();
      for (let i = 0; i < 5; i += 1) await null; // the page's reactions to the replies
    });
  };
  const start = (state) => page.evaluate((s) => window.__late.start(s), state);
  const values = () => page.locator('input.num').evaluateAll((all) => all.slice(2).map((f) => f.value));

  // [name, the first field, its number, how the focus moves on to the other field]
  const moves = [
    ['"from" raises "to", the focus moved by a click', 'from', 'to', '50', (p) => p.locator('input.num[data-key="to"]').click()],
    ['"from" raises "to", the focus moved by Tab', 'from', 'to', '50', (p) => p.keyboard.press('Tab')],
    ['"to" lowers "from", the focus moved by a click', 'to', 'from', '10', (p) => p.locator('input.num[data-key="from"]').click()],
  ];
  for (const [name, first, other, typed, move] of moves) {
    test(`${name}: the other field shows the reply, and closing keeps it`, async () => {
      const from = first === 'from' ? 1 : 50;
      await start(appState({ mode: 'random', from, to: from }));
      await field(first).click();
      await field(first).fill(typed);
      await move(page);
      assert.equal(await page.evaluate((k) => document.activeElement.dataset.key, other), other);
      await answer(); // the reply of the first field, after the focus went on
      assert.deepEqual(await values(), [typed, typed], 'the fields after the reply');
      await page.evaluate(() => window.commit(true));
      await answer();
      await page.waitForFunction(() => window.__late.calls.some(([c]) => c === 'panel_bye'));
      assert.deepEqual(await lateCalls(), [
        ['panel_set', { key: first, value: Number(typed) }],
        ['panel_bye', {}],
      ]);
      assert.deepEqual(await page.evaluate(() => [window.__late.kept().from, window.__late.kept().to]), [Number(typed), Number(typed)]);
    });
  }

  test('a number typed in the other field before the reply is kept and sent', async () => {
    await start(appState({ mode: 'random', from: 1, to: 1 }));
    await field('from').click();
    await field('from').fill('50');
    await field('to').click();
    await field('to').fill('70');
    await answer();
    assert.deepEqual(await values(), ['50', '70']);
    await page.keyboard.press('Tab');
    await answer();
    assert.deepEqual(await values(), ['50', '70']);
    assert.deepEqual(await lateCalls(), [
      ['panel_set', { key: 'from', value: 50 }],
      ['panel_set', { key: 'to', value: 70 }],
    ]);
  });

  test('a field with the focus but nothing typed shows every state that comes', async () => {
    await start(appState({ mode: 'pomodoro', work: 25, break: 5 }));
    await page.keyboard.press('Tab'); // past the switch
    await field('break').focus();
    await render(page, appState({ work: 30, break: 9 }));
    assert.equal(await field('break').inputValue(), '9');
    await page.keyboard.press('Enter');
    assert.deepEqual(await lateCalls(), []);
  });
});

describe('clicks and the calls they make', () => {
  beforeEach(() => use('?state=pomo-ready'));

  // [what is clicked, the call it makes]
  const clicks = [
    ['the switch "enabled"', 'button.switch[data-key="enabled"]', ['panel_set', { key: 'enabled', value: false }]],
    ['the switch "muted"', 'button.switch[data-key="muted"]', ['panel_set', { key: 'muted', value: true }]],
    ['the switch "login"', 'button.switch[data-key="login"]', ['panel_set', { key: 'login', value: false }]],
    ['the mode "Every hour"', '[data-mode="hourly"]', ['panel_set', { key: 'mode', value: 'hourly' }]],
    ['the mode "Random"', '[data-mode="random"]', ['panel_set', { key: 'mode', value: 'random' }]],
    ['Play now', 'button.play', ['panel_action', { name: 'play' }]],
    ['Start', '#btns [data-action="start"]', ['panel_action', { name: 'start' }]],
    ['Quit', '.main-panel [data-action="quit"]', ['panel_action', { name: 'quit' }]],
  ];
  for (const [name, selector, call] of clicks) {
    test(`${name} sends ${call[0]}`, async () => {
      await page.click(selector);
      assert.deepEqual(await callsAfterLoad(page), [call]);
    });
  }

  test('the reply is drawn: a switch turns, a mode shows its block', async () => {
    await page.click('button.switch[data-key="muted"]');
    assert.equal(await attr(page, 'button.switch[data-key="muted"]', 'aria-checked'), 'true');
    await page.click('[data-mode="hourly"]');
    assert.equal(await attr(page, '[data-mode="hourly"]', 'aria-checked'), 'true');
    assert.equal(await attr(page, '[data-body="hourly"]', 'aria-hidden'), 'false');
    assert.equal(await text(page, '#next'), 'Next show at 17:00');
  });

  test('the pomodoro buttons: Start, Pause, Resume, Reset', async () => {
    await page.click('[data-action="start"]');
    assert.deepEqual([await timeText(page), await buttons(page)], ['25:00', ['Pause', 'Reset']]);
    await page.clock.runFor(61_020); // just past the turn 61 s and 10 ms after the whole second
    assert.equal(await timeText(page), '23:59');
    await page.click('[data-action="pause"]');
    assert.deepEqual([await text(page, '#phase'), await timeText(page), await buttons(page)], ['Work · paused', '23:59', ['Resume', 'Reset']]);
    await page.click('[data-action="resume"]');
    assert.deepEqual(await buttons(page), ['Pause', 'Reset']);
    await page.click('[data-action="reset"]');
    assert.deepEqual([await timeText(page), await buttons(page)], ['25:00', ['Start']]);
    assert.deepEqual((await callsAfterLoad(page)).map(([, args]) => args.name), ['start', 'pause', 'resume', 'reset']);
  });

  test('About and Back change the view without calling the app', async () => {
    await page.click('[data-action="about"]');
    assert.deepEqual([await page.isVisible('.about-panel'), await page.isVisible('.main-panel')], [true, false]);
    await page.click('[data-action="back"]');
    assert.deepEqual([await page.isVisible('.about-panel'), await page.isVisible('.main-panel')], [false, true]);
    assert.deepEqual(await callsAfterLoad(page), []);
  });

  test('every About link goes to open_url with the text of links.json, and the page stays', async () => {
    await page.click('[data-action="about"]');
    const url = page.url();
    for (const { role, href, text: label } of LINKS) {
      const link = page.locator(`.about-panel [data-link="${role}"]`);
      assert.equal(await link.textContent(), label);
      await link.click();
      await link.click({ button: 'middle' });
    }
    assert.deepEqual(await callsAfterLoad(page), LINKS.map(({ href }) => ['open_url', { url: href }]));
    assert.equal(page.url(), url);
    assert.equal(page.context().pages().length, 1);
  });

  test('the app calls: render with a seq, painted, commit', async () => {
    await render(page, appState(), 7);
    await page.evaluate(() => window.painted(9));
    await page.clock.runFor(100); // the next animation frame
    await page.evaluate(() => window.commit(true));
    await page.waitForFunction(() => window.__calls.length === 4);
    const [hello, ...rest] = await calls(page);
    assert.deepEqual(hello, ['panel_hello', { fonts: { 'Segoe UI Variable Text': false, 'Segoe UI': false } }]);
    assert.deepEqual(rest, [
      ['panel_ready', { seq: 7 }],
      ['panel_painted', { seq: 9, layout: await page.evaluate(() => window.__layout()) }],
      ['panel_bye', {}],
    ]);
    const { layout } = rest[1][1];
    assert.equal(layout.css, '344x506');
    assert.equal(layout.dpr, 1);
    assert.equal(layout.font, 'Segoe UI Variable Text');
  });
});

describe('the keyboard', () => {
  beforeEach(() => use('?state=random'));

  const describeFocus = () =>
    page.evaluate(() => {
      const e = document.activeElement;
      return e.dataset.key ?? e.dataset.mode ?? e.dataset.action ?? e.tagName;
    });

  test('Tab reaches every control in order, and only those of the mode shown', async () => {
    const seen = [];
    for (let i = 0; i < 12; i += 1) {
      await page.keyboard.press('Tab');
      seen.push(await describeFocus());
    }
    assert.deepEqual(seen, ['enabled', 'pomodoro', 'hourly', 'random', 'from', 'to', 'play', 'muted', 'login', 'about', 'quit', 'BODY']);
    await render(page, appState({ mode: 'pomodoro' }));
    await page.locator('[data-mode="pomodoro"]').focus();
    const pomodoro = [];
    for (let i = 0; i < 5; i += 1) {
      await page.keyboard.press('Tab');
      pomodoro.push(await describeFocus());
    }
    assert.deepEqual(pomodoro, ['hourly', 'random', 'start', 'work', 'break']);
  });

  test('Tab reaches the About view\'s links and buttons', async () => {
    await page.locator('[data-action="about"]').focus();
    await page.keyboard.press('Enter');
    assert.equal(await describeFocus(), 'back');
    const seen = [];
    await page.locator('.about-panel [data-link="brand"]').focus();
    seen.push(await page.evaluate(() => document.activeElement.dataset.link));
    for (let i = 0; i < 5; i += 1) {
      await page.keyboard.press('Tab');
      seen.push(await page.evaluate(() => document.activeElement.dataset.link ?? document.activeElement.dataset.action));
    }
    assert.deepEqual(seen, ['brand', 'model', 'author', 'licence', 'back', 'quit']);
  });

  // [the control, the key, the call]
  const presses = [
    ['[data-key="enabled"]', 'Space', ['panel_set', { key: 'enabled', value: false }]],
    ['[data-key="muted"]', 'Enter', ['panel_set', { key: 'muted', value: true }]],
    ['[data-mode="hourly"]', 'Space', ['panel_set', { key: 'mode', value: 'hourly' }]],
    ['[data-mode="pomodoro"]', 'Enter', ['panel_set', { key: 'mode', value: 'pomodoro' }]],
    ['button.play', 'Enter', ['panel_action', { name: 'play' }]],
  ];
  for (const [selector, key, call] of presses) {
    test(`${key} on ${selector} sends ${call[0]}`, async () => {
      await page.locator(selector).focus();
      await page.keyboard.press(key);
      assert.deepEqual(await callsAfterLoad(page), [call]);
    });
  }

  const blocked = ['F5', 'F3', 'F7', 'Control+r', 'Control+Shift+R', 'Control+p', 'Control+f', 'Control+g', 'Control+s', 'Control+u', 'Control+j', 'Control+h'];
  test('the browser\'s own keys do nothing; other keys pass', async () => {
    await page.evaluate(() => {
      window.__marker = 1;
      window.__prevented = [];
      window.addEventListener('keydown', (e) => window.__prevented.push([e.key, e.defaultPrevented]));
    });
    for (const key of [...blocked, 'r', 'Control+a']) await page.keyboard.press(key);
    const prevented = await page.evaluate(() => window.__prevented.filter(([k]) => k !== 'Control' && k !== 'Shift'));
    assert.deepEqual(prevented.map(([, p]) => p), [...blocked.map(() => true), false, false]);
    assert.equal(await page.evaluate(() => window.__marker), 1, 'the page reloaded');
    assert.deepEqual(await callsAfterLoad(page), []);
  });

  test('the context menu is blocked everywhere but in a minutes field', async () => {
    await page.evaluate(() => {
      window.__menus = [];
      window.addEventListener('contextmenu', (e) => window.__menus.push(e.defaultPrevented));
    });
    for (const selector of ['.brand-name', '.main-panel > .card >> nth=1', '.seg', 'input.num[data-key="from"]', '.foot']) {
      await page.click(selector, { button: 'right' });
    }
    assert.deepEqual(await page.evaluate(() => window.__menus), [true, true, true, false, true]);
  });
});

describe('a window shorter than the panel', () => {
  test('the page keeps its height and scrolls, so About and Quit are in reach', async () => {
    opened = await openPage('?state=pomo-ready');
    page = opened.page;
    await page.setViewportSize({ width: 344, height: 416 });
    const quitBottom = () => page.locator('.main-panel [data-action="quit"]').evaluate((e) => e.getBoundingClientRect().bottom);
    assert.ok((await quitBottom()) > 416, 'Quit starts below the window');
    await page.mouse.move(172, 200);
    await page.mouse.wheel(0, 400);
    await page.waitForFunction(() => document.querySelector('.main-panel [data-action="quit"]').getBoundingClientRect().bottom <= 416);
    assert.equal(await page.locator('.main-panel').evaluate((e) => e.getBoundingClientRect().height), 506);
    await page.click('.main-panel [data-action="quit"]', { noWaitAfter: true });
    assert.deepEqual((await calls(page)).slice(1), [['panel_action', { name: 'quit' }]]);
  });
});

describe('the markup', () => {
  beforeEach(() => use(''));

  test('roles and accessible names', async () => {
    const one = async (role, name) => assert.equal(await page.getByRole(role, { name, exact: true }).count(), 1, `${role} "${name}"`);
    for (const name of ['Skydrift', 'Mute', 'Open at login']) await one('switch', name);
    await one('radiogroup', 'Mode');
    for (const name of ['Pomodoro', 'Every hour', 'Random']) await one('radio', name);
    for (const name of ['work minutes', 'break minutes']) await one('textbox', name);
    for (const name of ['Play now', 'Start', 'About', 'Quit']) await one('button', name);
    await one('heading', 'Mode');
    // The blocks of the modes not shown are out of the accessibility tree.
    assert.equal(await page.getByRole('textbox', { name: 'from minutes' }).count(), 0);
    assert.equal(await page.getByText('On the hour, every hour').isVisible(), false);
  });

  test('the document: language, title, sheets in order, one script, the fields\' limits', async () => {
    assert.deepEqual(
      await page.evaluate(() => ({
        lang: document.documentElement.lang,
        title: document.title,
        sheets: Array.from(document.styleSheets, (s) => new URL(s.href).pathname),
        scripts: Array.from(document.scripts, (s) => new URL(s.src).pathname),
        fields: Array.from(document.querySelectorAll('input.num'), (f) => [f.dataset.key, f.inputMode, f.maxLength, f.getAttribute('aria-label')]),
        logo: new URL(document.querySelector('img.logo').src).pathname,
        foot: Array.from(document.querySelectorAll('.main-panel .foot [data-action]'), (a) => [a.dataset.action, a.textContent]),
      })),
      {
        lang: 'en',
        title: 'Skydrift',
        sheets: ['/skydrift.css', '/panel.css'],
        scripts: ['/panel.js'],
        fields: [
          ['work', 'numeric', 3, 'work minutes'],
          ['break', 'numeric', 3, 'break minutes'],
          ['from', 'numeric', 3, 'from minutes'],
          ['to', 'numeric', 3, 'to minutes'],
        ],
        logo: '/app-icon.svg',
        foot: [['about', 'About'], ['quit', 'Quit']],
      },
    );
  });

  test('the About view: icon, heading, version, credits with the four links, closing line, Back and Quit', async () => {
    await page.click('[data-action="about"]');
    const about = page.locator('.about-panel');
    assert.equal(await about.locator('h1').textContent(), 'Skydrift');
    assert.equal(await about.locator('#ver').textContent(), 'Version 0.3.0');
    assert.deepEqual(
      await about.locator('.credits a').evaluateAll((all) => all.map((a) => [a.textContent, a.getAttribute('href')])),
      LINKS.map(({ text: label, href }) => [label, href]),
    );
    assert.match(await about.locator('.credits').textContent(), /generator in\s+tools\//);
    assert.equal(await about.locator('.copy').count(), 1);
    assert.deepEqual(await about.locator('.foot button').allTextContents(), ['Back', 'Quit']);
  });
});

describe('the demonstration states', () => {
  // [query, phase, time, buttons, the mode shown, dark]
  const demos = [
    ['', 'Work', '25:00', ['Start'], 'pomodoro', false],
    ['?state=nothing-like-it', 'Work', '25:00', ['Start'], 'pomodoro', false],
    ['?state=pomo-ready', 'Work', '25:00', ['Start'], 'pomodoro', false],
    ['?state=pomo-work', 'Work', '18:24', ['Pause', 'Reset'], 'pomodoro', false],
    ['?state=pomo-break&theme=dark', 'Break', '3:12', ['Pause', 'Reset'], 'pomodoro', true],
    ['?state=pomo-paused', 'Work · paused', '12:34', ['Resume', 'Reset'], 'pomodoro', false],
    ['?state=pomo-widest', 'Break · paused', '180:00', ['Resume', 'Reset'], 'pomodoro', false],
    ['?state=hourly', 'Work', '25:00', ['Start'], 'hourly', false],
    ['?state=hourly-off', 'Work', '25:00', ['Start'], 'hourly', false],
    ['?state=random&theme=dark', 'Work', '25:00', ['Start'], 'random', true],
    ['?state=off', 'Work', '25:00', ['Start'], 'pomodoro', false],
    ['?state=mute', 'Work', '25:00', ['Start'], 'pomodoro', false],
  ];
  for (const [query, phase, time, btns, mode, dark] of demos) {
    test(`"${query || 'no query'}" draws ${phase} ${time} in ${mode}${dark ? ', dark' : ''}`, async () => {
      await use(query);
      assert.deepEqual(
        [await text(page, '#phase'), await timeText(page), await buttons(page), await page.locator('[data-body][aria-hidden="false"]').getAttribute('data-body')],
        [phase, time, btns, mode],
      );
      assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), dark);
    });
  }

  test('"pomo-break" in the dark theme: the break running, 3:12 left, dark colours', async () => {
    await use('?state=pomo-break&theme=dark');
    assert.equal(await text(page, '#time'), '3:12left');
    assert.equal(await color(page, '#dot', 'backgroundColor'), 'rgb(48, 209, 88)'); // --break, dark
    assert.equal(await color(page, 'body', 'backgroundColor'), 'rgb(0, 0, 0)');
    await page.clock.runFor(1010);
    assert.equal(await timeText(page), '3:11');
  });

  // [query, a check of what sets it apart]
  const apart = [
    ['?state=off', () => page.locator('.main-panel.paused').count(), 1],
    ['?state=hourly-off', () => text(page, '#next'), 'Paused'],
    ['?state=mute', () => attr(page, '[data-key="muted"]', 'aria-checked'), 'true'],
    ['?state=pomo-widest', () => page.locator('input.num').evaluateAll((all) => all.slice(0, 2).map((f) => f.value)), ['180', '60']],
    ['?state=about', () => page.isVisible('.about-panel'), true],
  ];
  for (const [query, check, expected] of apart) {
    test(`${query} is drawn as named`, async () => {
      await use(query);
      assert.deepEqual(await check(), expected);
    });
  }

  test('"to" below "from" lowers "from", as the app does', async () => {
    await use('?state=random');
    await page.locator('[data-key="to"]').fill('20');
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.locator('input.num').evaluateAll((all) => all.slice(2).map((f) => f.value)), ['20', '20']);
  });
});

// The same page under three desktop fonts of different metrics: with no Segoe font, system-ui
// and sans-serif give the font fontconfig prefers, and the page keeps its 506 px.
describe('fonts', () => {
  const FONTS = ['DejaVu Sans', 'Cantarell', 'Liberation Sans'];
  const STATES = ['pomo-ready', 'pomo-widest', 'hourly', 'random', 'off'];
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skydrift-fonts-'));
  const measured = {};

  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  for (const font of FONTS) {
    test(`under ${font}: 506 px high, nothing overruns, the font is the desktop's`, async () => {
      const conf = fontconfigFor(font, dir);
      const fontBrowser = await launchBrowser({ env: { ...process.env, FONTCONFIG_FILE: conf } });
      try {
        measured[font] = {};
        for (const state of STATES) {
          opened = await openPage(`?state=${state}`, { on: fontBrowser });
          page = opened.page;
          const cdp = await opened.context.newCDPSession(page);
          const { root } = await cdp.send('DOM.getDocument');
          await cdp.send('CSS.enable');
          const used = async (selector) => {
            const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
            return (await cdp.send('CSS.getPlatformFontsForNode', { nodeId })).fonts.map((f) => f.familyName);
          };
          assert.deepEqual(await used('.brand-name'), [font], `${state}: the brand name's font`);
          assert.deepEqual(await used('#phase'), [font], `${state}: the phase's font`);
          const m = await page.evaluate(() => ({
            layout: window.__layout(),
            scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
            main: document.querySelector('.main-panel').getBoundingClientRect().height,
            // Every line inside its card, every card inside the panel.
            overrun: Array.from(document.querySelectorAll('.line, .card, .head, .foot'))
              .filter((e) => e.scrollWidth > e.clientWidth + 0.5 || e.getBoundingClientRect().right > 330.5)
              .map((e) => e.className),
          }));
          assert.equal(m.layout.css, '344x506');
          assert.deepEqual(m.scroll, [344, 506]);
          assert.equal(m.main, 506);
          assert.ok(m.layout.content <= 506 && m.layout.content > 500, `${state}: content ${m.layout.content}`);
          assert.deepEqual(m.overrun, [], `${state}: overruns`);
          assert.deepEqual(opened.errors, []);
          measured[font][state] = m.layout.content;
          await opened.context.close();
          opened = null;
        }
      } finally {
        await fontBrowser.close();
      }
    });
  }

  test('the natural height is the same under every font', () => {
    for (const font of FONTS.slice(1)) assert.deepEqual(measured[font], measured[FONTS[0]], font);
    console.log(`content height under ${FONTS.join(' and ')}: ${JSON.stringify(measured[FONTS[0]])}`);
  });
});
