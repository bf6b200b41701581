// The panel page: draws the state object the app sends and sends every switch, field and
// button back to the app; the one thing it works out itself is the pomodoro's countdown
// between two states.
//
// The app reaches the page only through window.render(state, seq), window.painted(seq) and
// window.commit(bye); the page reaches the app only through window.__skydriftBridge.invoke.
// Opened without the bridge (a plain browser) the page records its calls in window.__calls
// and answers them from a demonstration state: ?state=NAME picks one, ?theme=dark darkens it.
'use strict';

(() => {
  const MODES = [
    ['pomodoro', 'Pomodoro'],
    ['hourly', 'Every hour'],
    ['random', 'Random'],
  ];
  const RANGES = { work: [1, 180], break: [1, 60], from: [1, 600], to: [1, 600] };
  const PROBED_FONTS = ['Segoe UI Variable Text', 'Segoe UI'];
  const PROBE_TEXT = 'Skydrift by BRIGHTMOOR 0123456789';
  const BLOCKED_KEYS = new Set(['F5', 'F3', 'F7']);
  const BLOCKED_CTRL = new Set(['r', 'p', 'f', 'g', 's', 'u', 'j', 'h']);
  const GROUP_GAP = 16; // the gap between the Mode group and the mode blocks, as in the sheet

  const BASE = {
    enabled: true,
    mode: 'pomodoro',
    muted: false,
    work: 25,
    break: 5,
    from: 30,
    to: 90,
    login: true,
    dark: false,
    nextHour: '17:00',
    version: '0.3.0',
    pomo: { run: 'ready', phase: 'work', left: 0, ticking: false },
  };
  const DEMO = {
    off: { enabled: false },
    'pomo-ready': {},
    'pomo-work': { pomo: { run: 'running', phase: 'work', left: 18 * 60 + 24, ticking: true } },
    'pomo-break': { pomo: { run: 'running', phase: 'rest', left: 3 * 60 + 12, ticking: true } },
    'pomo-paused': { pomo: { run: 'paused', phase: 'work', left: 12 * 60 + 34, ticking: false } },
    'pomo-widest': {
      work: 180,
      break: 60,
      pomo: { run: 'paused', phase: 'rest', left: 180 * 60, ticking: false },
    },
    hourly: { mode: 'hourly' },
    'hourly-off': { mode: 'hourly', enabled: false },
    random: { mode: 'random' },
    mute: { muted: true },
    about: {},
  };

  let state = null; // the last state drawn
  let received = 0; // performance.now() when it came
  let flip = null; // the countdown's pending timer
  let lastSet = null; // the last minutes field sent; panel_bye waits for it
  let shown = false; // the app has the window on screen
  // The fields typed in since they were last drawn or committed: a state that comes leaves
  // them alone. A field that merely has the focus shows what comes: a reply may arrive after
  // the focus moved on, and its field must not send back the number it replaced.
  const typing = new Set();

  const noop = () => {};
  const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const copy = (v) => JSON.parse(JSON.stringify(v));

  // ---- talking to the app ----

  const params = new URLSearchParams(location.search);
  const bridge = window.__skydriftBridge;
  const outside = !(bridge && typeof bridge.invoke === 'function');
  const demoName = Object.hasOwn(DEMO, params.get('state')) ? params.get('state') : 'pomo-ready';
  const demo = outside ? demoState(demoName, params.get('theme') === 'dark') : null;
  let demoSince = performance.now();

  function demoState(name, dark) {
    const changes = DEMO[name];
    return { ...copy(BASE), ...changes, pomo: { ...BASE.pomo, ...changes.pomo }, dark };
  }

  function invoke(command, args) {
    if (!outside) return bridge.invoke(command, args);
    if (!Array.isArray(window.__calls)) window.__calls = [];
    window.__calls.push([command, copy(args)]);
    return Promise.resolve(answer(command, args));
  }

  // Without the app: the demonstration state changes the way the app's state would.
  function answer(command, args) {
    if (command !== 'panel_set' && command !== 'panel_action') return null;
    advanceDemo();
    if (command === 'panel_set') setDemo(args.key, args.value);
    else actDemo(args.name);
    return copy(demo);
  }

  function advanceDemo() {
    const now = performance.now();
    const p = demo.pomo;
    if (p.ticking) p.left = Math.max(0, p.left - (now - demoSince) / 1000);
    demoSince = now;
  }

  function setDemo(key, value) {
    const minutes = (range) => {
      const n = Number.isInteger(value) && value >= 0 ? value : 0;
      return Math.min(range[1], Math.max(range[0], n));
    };
    if (key === 'enabled' || key === 'muted' || key === 'login') demo[key] = value === true;
    else if (key === 'mode' && MODES.some(([m]) => m === value)) demo.mode = value;
    else if (key === 'work' || key === 'break') demo[key] = minutes(RANGES[key]);
    else if (key === 'from') {
      demo.from = minutes(RANGES.from);
      if (demo.to < demo.from) demo.to = demo.from;
    } else if (key === 'to') {
      demo.to = minutes(RANGES.to);
      if (demo.from > demo.to) demo.from = demo.to;
    }
  }

  function actDemo(name) {
    const p = demo.pomo;
    if (name === 'start' && p.run === 'ready') {
      demo.enabled = true;
      Object.assign(p, { run: 'running', phase: 'work', left: demo.work * 60, ticking: true });
    } else if (name === 'resume' && p.run !== 'ready') {
      demo.enabled = true;
      Object.assign(p, { run: 'running', ticking: true });
    } else if (name === 'pause' && p.run === 'running') {
      Object.assign(p, { run: 'paused', ticking: false });
    } else if (name === 'reset') {
      Object.assign(p, { run: 'ready', phase: 'work', left: 0, ticking: false });
    }
  }

  // A reply is drawn; a refused command leaves the page as it is.
  const send = (command, args) => invoke(command, args).then(render, noop);

  // ---- the markup, written once ----

  const switchHtml = (key, name) =>
    `<button type="button" class="switch" role="switch" aria-checked="false" data-key="${key}" ${name}>` +
    '<span class="track"><span class="knob"></span></span></button>';
  const fieldHtml = (key) =>
    `<input class="num" type="text" inputmode="numeric" maxlength="3" autocomplete="off" ` +
    `spellcheck="false" data-key="${key}" aria-label="${key} minutes">`;
  const PLAY_ICON =
    '<svg viewBox="0 0 13 14" aria-hidden="true" focusable="false">' +
    '<path fill="currentColor" d="M2.2 0.6C1.5 0.2 0.6 0.7 0.6 1.5v11c0 0.8 0.9 1.3 1.6 0.9l9.6-5.5' +
    'c0.7-0.4 0.7-1.4 0-1.8z"/></svg>';

  const MAIN_HTML = `
<div class="panel main-panel">
  <div class="head">
    <img class="logo" src="app-icon.svg" alt="">
    <div class="brand"><div class="brand-name">Skydrift</div><div class="brand-tag">by BRIGHTMOOR</div></div>
    ${switchHtml('enabled', 'aria-label="Skydrift"')}
  </div>
  <div class="groups">
    <section class="group">
      <h2 class="group-title" id="mode-title">Mode</h2>
      <div class="seg" role="radiogroup" aria-label="Mode">
        ${MODES.map(
          ([mode, label]) =>
            `<button type="button" role="radio" aria-checked="false" data-mode="${mode}">${label}</button>`,
        ).join('')}
      </div>
    </section>
    <div class="modes">
      <section class="group" data-body="pomodoro" aria-hidden="true">
        <div class="card">
          <div class="line timer-line">
            <div class="timer">
              <div class="phase"><span class="dot" id="dot"></span><span id="phase"></span></div>
              <div class="time" id="time"></div>
            </div>
            <div class="btns" id="btns"></div>
          </div>
          <div class="line fields">
            <span class="label">Work</span>${fieldHtml('work')}<span class="label unit">min</span>
            <span class="gap"></span>
            <span class="label">Break</span>${fieldHtml('break')}<span class="label unit">min</span>
          </div>
        </div>
        <p class="note">The car flies out when work ends and when the break ends.</p>
      </section>
      <section class="group" data-body="hourly" aria-hidden="true">
        <div class="card">
          <div class="line">
            <div class="stack"><div class="label" id="next"></div><div class="sub">On the hour, every hour</div></div>
          </div>
        </div>
      </section>
      <section class="group" data-body="random" aria-hidden="true">
        <div class="card">
          <div class="line fields">
            <span class="label">Every</span>${fieldHtml('from')}<span class="label unit">–</span>${fieldHtml('to')}<span class="label unit">min</span>
          </div>
        </div>
        <p class="note" id="random-note"></p>
      </section>
    </div>
  </div>
  <div class="card">
    <div class="line">
      <button type="button" class="btn play" data-action="play">${PLAY_ICON}<span>Play now</span></button>
      <span class="spacer"></span>
      <span class="label" id="mute-label">Mute</span>
      ${switchHtml('muted', 'aria-labelledby="mute-label"')}
    </div>
  </div>
  <div class="card">
    <div class="line">
      <span class="label" id="login-label">Open at login</span>
      <span class="spacer"></span>
      ${switchHtml('login', 'aria-labelledby="login-label"')}
    </div>
  </div>
  <div class="foot">
    <button type="button" class="link" data-action="about">About</button>
    <button type="button" class="quit" data-action="quit">Quit</button>
  </div>
</div>`;

  const ABOUT_HTML = `
<div class="panel about-panel" hidden>
  <div class="about about-body">
    <img class="about-icon" src="app-icon.svg" alt="">
    <h1>Skydrift</h1>
    <div class="ver" id="ver"></div>
    <div class="credits">
      <p><a class="brand-line" data-link="brand">BRIGHTMOOR</a></p>
      <p>Car: <a data-link="model"></a> by <a data-link="author"></a>,
        <a data-link="licence"></a>. Drawn from scratch by our own generator in tools/:
        no one else's model, nothing altered.</p>
      <p>Sounds: synthesized by the same generator, no recordings.</p>
    </div>
    <p class="copy">© 2026 Brightmoor. A car for your desktop.</p>
  </div>
  <div class="foot">
    <button type="button" class="link" data-action="back">Back</button>
    <button type="button" class="quit" data-action="quit">Quit</button>
  </div>
</div>`;

  const root = document.getElementById('root');
  root.innerHTML = MAIN_HTML + ABOUT_HTML;

  const $ = (selector) => root.querySelector(selector);
  const $$ = (selector) => Array.from(root.querySelectorAll(selector));
  const main = $('.main-panel');
  const about = $('.about-panel');
  const groups = $('.groups');
  const firstGroup = $('.groups > .group');
  const modes = $('.modes');
  const brandName = $('.brand-name');
  const switches = $$('button.switch');
  const modeButtons = $$('.seg [data-mode]');
  const modeBodies = $$('[data-body]');
  const fields = $$('input.num');
  const el = {
    ver: $('#ver'),
    dot: $('#dot'),
    phase: $('#phase'),
    time: $('#time'),
    btns: $('#btns'),
    next: $('#next'),
    randomNote: $('#random-note'),
  };
  let timeHtml = null;
  let btnsHtml = null;

  // ---- drawing ----

  const minutesOf = (v) => (Number.isInteger(v) ? v : null);
  const numberText = (v) => (minutesOf(v) === null ? '' : String(v));
  const plainText = (v) => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');

  // M:SS, the seconds rounded up and never below 0.
  function clock(seconds) {
    const whole = Math.max(0, Math.ceil(Number.isFinite(seconds) ? seconds : 0));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  function pomoOf(s) {
    const p = isObject(s.pomo) ? s.pomo : { run: 'ready', phase: 'work' };
    const run = ['ready', 'running', 'paused'].includes(p.run) ? p.run : 'ready';
    return { run, phase: p.phase, left: p.left, ticking: p.ticking === true };
  }

  function timeLeft(p) {
    const left = typeof p.left === 'number' && Number.isFinite(p.left) ? p.left : 0;
    return p.ticking ? left - (performance.now() - received) / 1000 : left;
  }

  function render(next, seq) {
    if (!isObject(next)) return;
    state = next;
    received = performance.now();
    document.documentElement.className = next.dark === true ? 'dark' : '';
    el.ver.textContent = plainText(next.version) && `Version ${plainText(next.version)}`;
    main.classList.toggle('paused', next.enabled !== true);
    for (const s of switches) s.setAttribute('aria-checked', String(next[s.dataset.key] === true));
    for (const b of modeButtons) b.setAttribute('aria-checked', String(b.dataset.mode === next.mode));
    for (const g of modeBodies) g.setAttribute('aria-hidden', String(g.dataset.body !== next.mode));
    for (const f of fields) {
      if (!typing.has(f)) showNumber(f, numberText(next[f.dataset.key]));
    }
    drawPomodoro();
    el.next.textContent = next.enabled === true ? `Next show at ${plainText(next.nextHour)}` : 'Paused';
    el.randomNote.textContent =
      `The car comes at a random moment, from ${numberText(next.from)} to ` +
      `${numberText(next.to)} minutes after the last show.`;
    countdown();
    if (seq !== undefined) invoke('panel_ready', { seq }).catch(noop);
  }

  function drawPomodoro() {
    if (!state) return;
    const p = pomoOf(state);
    const ready = p.run === 'ready';
    const paused = p.run === 'paused' || (!ready && state.enabled !== true);
    const work = p.phase === 'work';
    el.dot.className = `dot ${ready ? 'idle' : work ? 'work' : 'break'}`;
    el.phase.textContent = (work ? 'Work' : 'Break') + (paused ? ' · paused' : '');
    const time = ready
      ? clock((minutesOf(state.work) ?? 0) * 60)
      : `${clock(timeLeft(p))}<span class="left">left</span>`;
    const btns = ready
      ? '<button type="button" class="pill start" data-action="start">Start</button>'
      : (paused
          ? '<button type="button" class="pill" data-action="resume">Resume</button>'
          : '<button type="button" class="pill" data-action="pause">Pause</button>') +
        '<button type="button" class="pill" data-action="reset">Reset</button>';
    // Replaced only when it differs, so a click on a button is never lost to a redraw.
    const changed = time !== timeHtml || btns !== btnsHtml;
    if (time !== timeHtml) {
      el.time.innerHTML = time;
      timeHtml = time;
    }
    el.time.classList.toggle('idle', ready);
    if (btns !== btnsHtml) {
      const focused = document.activeElement && el.btns.contains(document.activeElement);
      el.btns.innerHTML = btns;
      btnsHtml = btns;
      // Pause becomes Resume under the keyboard's focus: keep the focus on the first button.
      if (focused) el.btns.firstElementChild.focus();
    }
    if (changed) fitTime();
  }

  // A wide font can make "180:00 left" and two buttons overrun the card: the time then takes
  // a smaller size that fits, as a native label would.
  function fitTime() {
    const room = el.time.parentElement.clientWidth;
    if (room === 0) return; // not laid out while the About view is shown
    let size = 30;
    el.time.style.fontSize = '';
    while (el.time.scrollWidth > room && size > 20) {
      size -= 1;
      el.time.style.fontSize = `${size}px`;
    }
  }

  // Redraws just after each whole second of the time left, until 0:00.
  function countdown() {
    clearTimeout(flip);
    flip = null;
    if (!state) return;
    const p = pomoOf(state);
    if (!p.ticking || state.mode !== 'pomodoro') return;
    const left = timeLeft(p);
    if (!(left > 0)) return;
    const f = left - Math.floor(left);
    flip = setTimeout(
      () => {
        flip = null;
        drawPomodoro();
        countdown();
      },
      (f < 0.001 ? 1 : f) * 1000 + 10,
    );
  }

  // ---- the minutes fields ----

  // A focused field keeps its whole text selected when it had it (Tab selects it).
  function showNumber(field, text) {
    if (field.value === text) return;
    const all = document.activeElement === field && field.selectionStart === 0 && field.selectionEnd === field.value.length;
    field.value = text;
    if (all) field.select();
  }

  function commitField(field) {
    typing.delete(field);
    const key = field.dataset.key;
    const kept = state ? minutesOf(state[key]) : null;
    const text = field.value.trim();
    if (!/^[+-]?\d+$/.test(text)) {
      field.value = kept === null ? '' : String(kept);
      return;
    }
    const [lo, hi] = RANGES[key];
    const n = Math.min(hi, Math.max(lo, Number.parseInt(text, 10)));
    field.value = String(n);
    if (n === kept) return;
    lastSet = invoke('panel_set', { key, value: n });
    lastSet.then(render, noop);
  }

  for (const f of fields) {
    f.addEventListener('input', () => typing.add(f));
    f.addEventListener('blur', () => commitField(f));
    f.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter') return;
      e.preventDefault();
      commitField(f);
      f.select();
    });
  }

  // ---- clicks, keys and the menu ----

  function showView(name) {
    const toAbout = name === 'about';
    const from = document.activeElement;
    const hadFocus = from && from !== document.body && root.contains(from);
    main.hidden = toAbout;
    about.hidden = !toAbout;
    if (!toAbout) fitTime();
    // A keyboard user lands on the way back rather than on nothing.
    if (hadFocus) (toAbout ? about.querySelector('[data-action="back"]') : main.querySelector('[data-action="about"]')).focus();
  }

  document.addEventListener('click', (e) => {
    const target = e.target instanceof Element ? e.target.closest('button, a') : null;
    if (e.target instanceof Element && e.target.closest('a')) e.preventDefault(); // never navigate
    if (!target) return;
    if (target.matches('button.switch')) {
      send('panel_set', { key: target.dataset.key, value: target.getAttribute('aria-checked') !== 'true' });
    } else if (target.dataset.mode) {
      send('panel_set', { key: 'mode', value: target.dataset.mode });
    } else if (target.matches('a[href]') && about.contains(target)) {
      invoke('open_url', { url: target.getAttribute('href') }).catch(noop);
    } else if (target.dataset.action === 'about' || target.dataset.action === 'back') {
      showView(target.dataset.action === 'about' ? 'about' : 'main');
    } else if (target.dataset.action === 'quit') {
      invoke('panel_action', { name: 'quit' }).catch(noop); // the app exits; nothing to draw
    } else if (target.dataset.action) {
      send('panel_action', { name: target.dataset.action });
    }
  });
  // A middle click or a drag would open a link in a browser of its own.
  document.addEventListener('auxclick', (e) => e.preventDefault());
  document.addEventListener('dragstart', (e) => e.preventDefault());

  window.addEventListener(
    'keydown',
    (e) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        window.commit(false);
        send('panel_action', { name: 'close' });
      } else if (BLOCKED_KEYS.has(e.key) || (e.ctrlKey && BLOCKED_CTRL.has(e.key.toLowerCase()))) {
        e.preventDefault();
      }
    },
    true,
  );

  document.addEventListener('contextmenu', (e) => {
    if (!(e.target instanceof Element && e.target.closest('input.num'))) e.preventDefault();
  });

  // ---- what the app calls ----

  window.render = render;

  window.painted = (seq) => {
    shown = true;
    requestAnimationFrame(() => invoke('panel_painted', { seq, layout: measureLayout() }).catch(noop));
  };

  window.commit = (bye) => {
    shown = false;
    clearTimeout(flip);
    flip = null;
    const active = document.activeElement;
    if (active && fields.includes(active)) active.blur(); // commits the number being typed
    if (bye === true) {
      Promise.resolve(lastSet)
        .then(noop, noop)
        .then(() => invoke('panel_bye', {}))
        .catch(noop);
    }
  };

  // ---- measurements ----

  function probeFonts() {
    const context = document.createElement('canvas').getContext('2d');
    const width = (font) => {
      context.font = font;
      return context.measureText(PROBE_TEXT).width;
    };
    const plain = width('20px monospace');
    return Object.fromEntries(PROBED_FONTS.map((name) => [name, width(`20px "${name}", monospace`) !== plain]));
  }

  function measureLayout() {
    const height = (node) => node.getBoundingClientRect().height;
    const natural = height(firstGroup) + GROUP_GAP + height(modes);
    const family = getComputedStyle(brandName).fontFamily.split(',')[0].trim();
    return {
      css: `${window.innerWidth}x${window.innerHeight}`,
      dpr: window.devicePixelRatio,
      content: height(main) - height(groups) + natural,
      font: family.replace(/^["']|["']$/g, ''),
    };
  }
  window.__layout = measureLayout;

  // ---- the About view's links, from the one list the app checks open_url against ----

  fetch('links.json')
    .then((r) => (r.ok ? r.json() : Promise.reject(new Error(`links.json: ${r.status}`))))
    .then((doc) => {
      for (const link of Array.isArray(doc.about) ? doc.about : []) {
        const a = isObject(link) ? about.querySelector(`[data-link="${link.role}"]`) : null;
        if (!a || typeof link.href !== 'string' || typeof link.text !== 'string') continue;
        a.setAttribute('href', link.href);
        a.textContent = link.text;
      }
    })
    .catch(noop);

  // ---- at load ----

  render(outside ? copy(demo) : copy(BASE));
  showView(outside && demoName === 'about' ? 'about' : 'main');
  invoke('panel_hello', { fonts: probeFonts() }).catch(noop);
})();
