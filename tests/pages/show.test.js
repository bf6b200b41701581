// The show page in Chromium, opened outside the app: no bridge, so the page records its calls
// in window.__skydrift. The served video is a small stand-in from fixtures/ (see make.sh).
'use strict';

const { test, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser, fixture, calls, waitForCall } = require('./support');

const SHORT = fixture('short.webm'); // 1.5 s, 98 x 66
const LONG = fixture('long.webm'); // 13.741 s, plays through the pause window
const SOUND_ONLY = fixture('sound-only.webm'); // 1 s of sound, no picture

let server;
let browser;
let context;
let page;
let outside; // requests the page made outside its own origin

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

beforeEach(async () => {
  server.video = SHORT;
  server.videoDelayMs = 0;
  server.boxes = null;
  context = await browser.newContext({ viewport: { width: 400, height: 300 } });
  page = await context.newPage();
  outside = [];
  page.on('request', (r) => {
    const url = r.url();
    if (!url.startsWith(`${server.origin}/`) && !url.startsWith('blob:')) outside.push(url);
  });
});

afterEach(async () => {
  await context?.close();
});

const open = (query) => page.goto(`${server.origin}/index.html?${query}`);
const names = (list) => list.map(([name]) => name);
const video = (expression) => page.evaluate(`(v => ${expression})(document.getElementById('v'))`);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a window made at once plays at once: first_frame, then show_done with no lines and no errors', async () => {
  await open('id=7&selftest=0&ready=0&muted=0');
  const recorded = await waitForCall(page, 'show_done');
  assert.deepEqual(recorded, [
    ['show_event', { id: 7, kind: 'first_frame' }],
    ['show_done', { id: 7, lines: {}, errors: [] }],
  ]);
  assert.equal(await video('v.ended'), true);
  assert.equal(await video('v.muted'), false);
  assert.deepEqual(outside, []);
});

test('the page cannot reach another origin', async () => {
  const other = await startServer();
  try {
    await open('id=1&selftest=0&ready=1&muted=0');
    await waitForCall(page, 'show_event');
    const violations = await page.evaluate(async (origin) => {
      const seen = [];
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
      await fetch(`${origin}/index.html`).catch(() => {});
      const img = new Image();
      img.src = `${origin}/app-icon.svg`;
      await new Promise((resolve) => {
        img.onload = img.onerror = resolve;
      });
      await new Promise((resolve) => setTimeout(resolve, 200));
      return seen;
    }, other.origin);
    assert.deepEqual(other.requests, []);
    assert.deepEqual(violations.sort(), ['connect-src', 'img-src']);
  } finally {
    await other.close();
  }
});

test('without an id the page sends id 0', async () => {
  await open('selftest=0&ready=0&muted=0');
  const recorded = await waitForCall(page, 'show_done');
  assert.deepEqual(
    recorded.map(([, args]) => args.id),
    [0, 0],
  );
});

test('a window made ahead says ready, waits for go, plays once and follows setMuted', async () => {
  await open('id=3&selftest=0&ready=1&muted=0');
  assert.deepEqual(await waitForCall(page, 'show_event'), [['show_event', { id: 3, kind: 'ready' }]]);

  // Longer than the whole video: nothing plays without go.
  await sleep(2500);
  assert.deepEqual(names(await calls(page)), ['show_event']);
  assert.equal(await video('v.paused'), true);
  assert.equal(await video('v.currentTime'), 0);
  assert.equal(await video('v.readyState >= 3'), true);

  await page.evaluate(() => window.go && window.go());
  await page.evaluate(() => window.setMuted(true));
  assert.equal(await video('v.muted'), true);
  await page.evaluate(() => window.setMuted(0));
  assert.equal(await video('v.muted'), false);

  const recorded = await waitForCall(page, 'show_done');
  assert.deepEqual(recorded, [
    ['show_event', { id: 3, kind: 'ready' }],
    ['show_event', { id: 3, kind: 'first_frame' }],
    ['show_done', { id: 3, lines: {}, errors: [] }],
  ]);

  // A second go does not play it again.
  await page.evaluate(() => window.go());
  await sleep(800);
  assert.equal(await video('v.ended'), true);
  assert.equal(await video('v.paused'), true);
  assert.equal((await calls(page)).length, 3);
  assert.deepEqual(outside, []);
});

// The mute the page was told last wins, also when it comes before the video plays (a window
// made ahead waits up to 3 s for go, and the user may switch Mute meanwhile).
for (const [query, told, verdict] of [
  ['muted=0', true, "verdict: MUTED by the panel's Mute (turn it off and run the self-test again to check the sound)"],
  ['muted=1', false, 'verdict: PLAYED (the page played it unmuted and its level was above zero; whether the speakers were on is for the ear)'],
]) {
  test(`${query}, then setMuted(${told}) before go: the video plays with muted ${told}`, async () => {
    await open(`id=12&selftest=1&ready=1&${query}`);
    await waitForCall(page, 'show_event');
    await page.evaluate((m) => window.setMuted(m), told);
    await page.evaluate(() => window.go());
    await page.waitForFunction(() => !document.getElementById('v').paused && document.getElementById('v').currentTime > 0);
    assert.equal(await video('v.muted'), told);
    const recorded = await waitForCall(page, 'show_done');
    const { lines } = recorded.at(-1)[1];
    assert.match(lines.sound[0], new RegExp(`; muted ${told ? 'yes' : 'no'}`));
    assert.equal(lines.sound[2], verdict);
  });
}

// short.webm's sound, like that of any file this ffmpeg muxes, runs out about 7.5 ms before the
// length the file declares. An engine that stops there may never fire 'ended'.
const END_GAP = 0.0075;
const freezeAt = (where) =>
  page.evaluate(
    (w) =>
      new Promise((resolve) => {
        const v = document.getElementById('v');
        v.playbackRate = 0; // playing, but the media time stands still
        v.addEventListener('seeked', resolve, { once: true });
        v.currentTime = w === 'end' ? v.duration - 0.0075 : w;
      }),
    where,
  );
const showDones = async () => (await calls(page)).filter(([name]) => name === 'show_done');

test('playback that stands still where the sound runs out, with no ended, ends the show once', async () => {
  await open('id=13&selftest=0&ready=1&muted=0');
  await waitForCall(page, 'show_event');
  await freezeAt('end');
  await page.evaluate(() => window.go());
  const recorded = await waitForCall(page, 'show_done', 20000);
  assert.deepEqual(recorded.at(-1), ['show_done', { id: 13, lines: {}, errors: [] }]);
  // It ended by standing still short of the end, not by an ended event.
  assert.equal(await video('v.ended'), false);
  assert.equal(await video('v.paused'), false);
  const gap = await video('v.duration - v.currentTime');
  assert.ok(Math.abs(gap - END_GAP) < 0.001, String(gap));

  // When the engine gets going again and ends after all, there is still one show_done.
  await page.evaluate(
    () =>
      new Promise((resolve) => {
        const v = document.getElementById('v');
        v.addEventListener('ended', resolve, { once: true });
        v.playbackRate = 1;
      }),
  );
  assert.equal((await showDones()).length, 1);
});

test('playback that reaches the end while the ended event never reaches the page ends the show once', async () => {
  await page.addInitScript(() => window.addEventListener('ended', (e) => e.stopImmediatePropagation(), true));
  await open('id=14&selftest=0&ready=0&muted=0');
  const recorded = await waitForCall(page, 'show_done', 20000);
  assert.deepEqual(names(recorded), ['show_event', 'show_done']);
  assert.deepEqual(recorded[1][1], { id: 14, lines: {}, errors: [] });
  assert.equal(await video('v.ended'), true);
  await sleep(800);
  assert.equal((await showDones()).length, 1);
});

test('playback that stands still halfway is not the end: the show ends when it gets to the end', async () => {
  await open('id=15&selftest=0&ready=1&muted=0');
  await waitForCall(page, 'show_event');
  await freezeAt(0.5);
  await page.evaluate(() => window.go());
  // Several of the page's checks long.
  await sleep(1500);
  assert.deepEqual(await showDones(), []);
  assert.equal(await video('v.currentTime'), 0.5);
  await page.evaluate(() => {
    document.getElementById('v').playbackRate = 1;
  });
  await waitForCall(page, 'show_done');
  assert.equal(await video('v.ended'), true);
  assert.equal((await showDones()).length, 1);
});

// As WebKitGTK has it while the level meter's audio graph takes the sound: the element's media
// time a second ahead of the picture, so it stands at the end while the picture still plays.
test('a media time standing at the end while frames still come is not the end: the show ends after its last frame', async () => {
  await page.addInitScript(() => {
    const time = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'currentTime');
    Object.defineProperty(HTMLMediaElement.prototype, 'currentTime', {
      get() {
        const t = time.get.call(this);
        return Number.isFinite(this.duration) ? Math.min(this.duration, t + 1) : t;
      },
      set(t) {
        time.set.call(this, t);
      },
    });
    // The media time of the newest frame the page was shown, when it records show_done.
    const frame = HTMLVideoElement.prototype.requestVideoFrameCallback;
    let newest = null;
    HTMLVideoElement.prototype.requestVideoFrameCallback = function (callback) {
      return frame.call(this, (now, meta) => {
        newest = meta.mediaTime;
        callback(now, meta);
      });
    };
    window.__skydrift = [];
    window.__skydrift.push = function (call) {
      if (call[0] === 'show_done') window.__frameAtDone = newest;
      return Array.prototype.push.call(this, call);
    };
  });
  await open('id=16&selftest=1&ready=0&muted=0');
  const recorded = await waitForCall(page, 'show_done', 20000);
  assert.equal(recorded.at(-1)[1].id, 16);
  // short.webm's last frames stand at 1.433 and 1.467 s.
  const atDone = await page.evaluate(() => window.__frameAtDone);
  assert.ok(atDone >= 1.4, String(atDone));
});

// As WebKitGTK has it: no frame counts once the element has ended.
test("the engine's frame count is the one of the play, not the zeros it gives after the end", async () => {
  await page.addInitScript(() => {
    const quality = HTMLVideoElement.prototype.getVideoPlaybackQuality;
    HTMLVideoElement.prototype.getVideoPlaybackQuality = function () {
      if (!this.ended) return quality.call(this);
      return { totalVideoFrames: 0, droppedVideoFrames: 0, corruptedVideoFrames: 0 };
    };
  });
  await open('id=17&selftest=1&ready=0&muted=1');
  const recorded = await waitForCall(page, 'show_done', 20000);
  assert.equal(await video('v.ended'), true);
  const total = recorded.at(-1)[1].lines.smooth[0].match(/^frames \(getVideoPlaybackQuality\): total (\d+),/);
  assert.ok(total && Number(total[1]) > 0, recorded.at(-1)[1].lines.smooth[0]);
});

test('go before canplay: playing starts once the video can play, and the timeline has go before ready', async () => {
  server.videoDelayMs = 1500;
  await open('id=11&selftest=1&ready=1&muted=0');
  await page.waitForFunction(() => typeof window.go === 'function');
  await page.evaluate(() => window.go());
  assert.deepEqual(await calls(page), []);

  const recorded = await waitForCall(page, 'show_done');
  assert.deepEqual(names(recorded), ['show_event', 'show_event', 'show_done']);
  assert.deepEqual(recorded[0][1], { id: 11, kind: 'ready' });
  assert.deepEqual(recorded[1][1], { id: 11, kind: 'first_frame' });
  const { lines, errors } = recorded[2][1];
  assert.deepEqual(errors, []);

  const timeline = lines.smooth.find((l) => l.startsWith('page timeline from navigation: '));
  const m = timeline.match(
    /^page timeline from navigation: script ([\d.]+) ms, video fetched ([\d.]+) ms, ready ([\d.]+) ms, go ([\d.]+) ms, play\(\) resolved ([\d.]+) ms, first frame ([\d.]+) ms$/,
  );
  assert.ok(m, timeline);
  const [script, fetched, ready, go, played, first] = m.slice(1).map(Number);
  assert.ok(go < ready, timeline);
  assert.ok(go < fetched, timeline); // the video was held back 1.5 s
  assert.ok(script <= go && fetched <= ready && ready <= played && go < first, timeline);
  assert.ok(fetched - script >= 1400, timeline);
});

test('muted=1 plays muted, the meter does not start, the verdict is MUTED and no mask is sent', async () => {
  await open('id=5&selftest=1&ready=0&muted=1');
  await page.waitForFunction(() => !document.getElementById('v').paused);
  assert.equal(await video('v.muted'), true);
  const recorded = await waitForCall(page, 'show_done');
  // The short video never reaches the pause window.
  assert.deepEqual(names(recorded), ['show_event', 'show_done']);
  const { lines, errors } = recorded[1][1];
  assert.deepEqual(errors, []);
  assert.match(lines.sound[0], /^play\(\) with sound: ok; muted yes \(the panel's Mute is on\), volume 1(, audio decoded \d+ kB)?$/);
  assert.equal(lines.sound[1], 'level meter: not started, AudioContext n/a, audio tracks null, peak silence');
  assert.equal(
    lines.sound[2],
    "verdict: MUTED by the panel's Mute (turn it off and run the self-test again to check the sound)",
  );
  // Made at once: no ready and go in the timeline.
  assert.match(lines.smooth.at(-1), /^page timeline from navigation: script [\d.]+ ms, video fetched [\d.]+ ms, play\(\) resolved/);
});

test('with the bridge present the page calls it and records nothing; its rejections become errors', async () => {
  await page.addInitScript(() => {
    window.__bridged = [];
    window.__skydriftBridge = {
      invoke(command, args) {
        window.__bridged.push([command, structuredClone(args)]);
        if (command === 'show_event') return Promise.reject(new Error('Command show_event not found'));
        return Promise.resolve(null);
      },
    };
  });
  await open('id=4&selftest=0&ready=1&muted=0');
  await page.waitForFunction(() => window.__bridged.length === 1);
  await page.evaluate(() => window.go());
  await page.waitForFunction(() => window.__bridged.some(([name]) => name === 'show_done'), null, { timeout: 60000 });
  const bridged = await page.evaluate(() => window.__bridged);
  assert.deepEqual(bridged, [
    ['show_event', { id: 4, kind: 'ready' }],
    ['show_event', { id: 4, kind: 'first_frame' }],
    [
      'show_done',
      {
        id: 4,
        lines: {},
        errors: ['promise: Command show_event not found', 'promise: Command show_event not found'],
      },
    ],
  ]);
  assert.equal(await page.evaluate(() => window.__skydrift), undefined);
});

test('a video with no frame at all: no first_frame, and the smooth lines say none', async () => {
  server.video = SOUND_ONLY;
  await open('id=8&selftest=1&ready=0&muted=0');
  const recorded = await waitForCall(page, 'show_done');
  assert.deepEqual(names(recorded), ['show_done']);
  const { lines, errors } = recorded[0][1];
  assert.deepEqual(errors, []);
  assert.equal(lines.smooth[1], 'shown frames (requestVideoFrameCallback): none');
  const waits = lines.smooth[2].match(/^video ran out of decoded frames \('waiting'\/'stalled'\): (.*)$/);
  assert.ok(waits, lines.smooth[2]);
  if (waits[1] !== 'never') {
    for (const item of waits[1].split(', ')) assert.match(item, /^(waiting|stalled) at before the first frame \(media \d+\.\d\d\)$/);
  }
  assert.match(lines.smooth[3], /, play\(\) resolved [\d.]+ ms, first frame 0\.0 ms$/);
  assert.match(lines.page[2], /^video: 0\.00 MB, duration 1\.0\d\d s, played to 1\.0\d\d s, ended yes$/);
});

for (const [name, video, ready, expected] of [
  ['undecodable bytes, made at once', Buffer.from('this is not a webm file at all'), 0, /^video: [1-4] \S/],
  ['undecodable bytes, made ahead', Buffer.from('this is not a webm file at all'), 1, /^video: [1-4] \S/],
  ['a cut-off file, made at once', SHORT.subarray(0, 300), 0, /^video: [1-4] \S/],
  ['a missing video', 404, 0, /^start: fetch show\/fly-2016\.webm: 404$/],
  ['a server error, made ahead', 500, 1, /^start: fetch show\/fly-2016\.webm: 500$/],
]) {
  test(`a broken video (${name}) ends the show at once with its error`, async () => {
    server.video = video;
    await open(`id=9&selftest=0&ready=${ready}&muted=0`);
    const recorded = await waitForCall(page, 'show_done');
    assert.deepEqual(names(recorded), ['show_done']);
    const [, args] = recorded[0];
    assert.equal(args.id, 9);
    assert.deepEqual(args.lines, {});
    assert.equal(args.errors.length, 1, JSON.stringify(args.errors));
    assert.match(args.errors[0], expected);
    // Still only one show_done a while later.
    await sleep(500);
    assert.equal((await calls(page)).length, 1);
  });
}

test('frame callbacks that stop before the pause: the mask is still sent in the pause', { timeout: 120000 }, async () => {
  server.video = LONG;
  // As seen on a busy machine: the callbacks stop coming while the video plays on.
  await page.addInitScript(() => {
    const real = HTMLVideoElement.prototype.requestVideoFrameCallback;
    let asked = 0;
    HTMLVideoElement.prototype.requestVideoFrameCallback = function (callback) {
      asked += 1;
      return asked <= 20 ? real.call(this, callback) : 0;
    };
  });
  await open('id=43&selftest=1&ready=1&muted=0');
  await waitForCall(page, 'show_event');
  await page.evaluate(() => window.go());
  const recorded = await waitForCall(page, 'show_done', 90000);
  const masks = recorded.filter(([name]) => name === 'pause_capture');
  assert.equal(masks.length, 1, JSON.stringify(names(recorded)));
  const [, mask] = masks[0];
  assert.equal(mask.id, 43);
  assert.ok(mask.mediaTime >= 11.3 && mask.mediaTime <= 11.9, String(mask.mediaTime));
  assert.equal(mask.mask.length, 25 * 17);
  assert.match(mask.mask.slice(0, 25), /^0{6,8}[01]?1{6,}[12]?2{6,9}$/);
});

test('a self-test show: the pause mask and the report object', { timeout: 120000 }, async () => {
  server.video = LONG;
  await open('id=42&selftest=1&ready=1&muted=0');
  await waitForCall(page, 'show_event');
  await page.evaluate(() => window.go());
  const recorded = await waitForCall(page, 'show_done', 90000);
  assert.deepEqual(names(recorded), ['show_event', 'show_event', 'pause_capture', 'show_done']);

  // The mask of a 98 x 66 frame: 24.5 x 16.5 cells, rounded up. Each row runs from the
  // transparent band through the half-alpha band to the opaque one.
  const mask = recorded[2][1];
  assert.equal(mask.id, 42);
  assert.equal(mask.cols, 25);
  assert.equal(mask.rows, 17);
  assert.equal(mask.mask.length, 25 * 17);
  assert.ok(mask.mediaTime >= 11.3 && mask.mediaTime <= 11.9, String(mask.mediaTime));
  for (let r = 0; r < mask.rows; r++) {
    const row = mask.mask.slice(r * 25, (r + 1) * 25);
    assert.match(row, /^0{6,8}[01]?1{6,}[12]?2{6,9}$/, `row ${r}: ${row}`);
  }

  const { lines, errors } = recorded[3][1];
  assert.deepEqual(errors, []);
  assert.deepEqual(Object.keys(lines), ['page', 'smooth', 'sound', 'errors']);
  assert.deepEqual(lines.errors, []);

  const [time, shown, played] = lines.page;
  assert.equal(lines.page.length, 3);
  assert.match(time, /^time: \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \(UTC[+-]\d+(\.\d+)?\)$/);
  // 400 x 300 window, 98 x 66 video: scale 400 / 98, standing on the bottom edge.
  assert.equal(shown, 'page: 400x300 CSS px, devicePixelRatio 1; video 98x66, shown 400.0x269.4 px at (0.0, 30.6) in the window');
  assert.match(played, /^video: (\d+\.\d\d) MB, duration 13\.7\d\d s, played to 13\.7\d\d s, ended yes$/);
  assert.equal(played.match(/^video: (\S+) MB/)[1], (LONG.length / 1e6).toFixed(2));

  const smooth = lines.smooth;
  assert.equal(smooth.length, 6);
  assert.match(smooth[0], /^frames \(getVideoPlaybackQuality\): total \d+, dropped \d+, corrupted \d+ \(the file has 797\)$/);
  const shownFrames = smooth[1].match(
    /^shown frames \(requestVideoFrameCallback\): (\d+), interval mean ([\d.]+) ms, p99 ([\d.]+) ms, max ([\d.]+) ms, longer than 25 ms: (\d+)$/,
  );
  assert.ok(shownFrames, smooth[1]);
  const [count, mean, p99, max, over] = shownFrames.slice(1).map(Number);
  assert.ok(count > 30, smooth[1]);
  assert.ok(mean > 0 && mean <= p99 && p99 <= max, smooth[1]);
  assert.match(smooth[2], /^frames presented between callbacks \(not seen by the page\): \d+; the interval after the pause screenshot [\d.]+ ms$/);
  if (over === 0) {
    assert.equal(smooth[3], 'long intervals at (seconds from the first frame): none');
  } else {
    const listed = smooth[3].replace('long intervals at (seconds from the first frame): ', '').split(', ');
    assert.equal(listed.length, over, smooth[3]);
    for (const item of listed) assert.match(item, /^\d+\.\d\d s \(media \d+\.\d\d\) \d+\.\d ms$/);
  }
  assert.match(smooth[4], /^video ran out of decoded frames \('waiting'\/'stalled'\): /);
  const timeline = smooth[5].match(
    /^page timeline from navigation: script ([\d.]+) ms, video fetched ([\d.]+) ms, ready ([\d.]+) ms, go ([\d.]+) ms, play\(\) resolved ([\d.]+) ms, first frame ([\d.]+) ms$/,
  );
  assert.ok(timeline, smooth[5]);
  const stamps = timeline.slice(1).map(Number);
  assert.ok(stamps[0] <= stamps[1] && stamps[1] <= stamps[2] && stamps[2] <= stamps[3], smooth[5]);
  assert.ok(stamps[3] <= stamps[4] && stamps[5] > stamps[3], smooth[5]);

  // The tone is at 1/8 of full scale, about -18 dBFS, measured through the audio graph that
  // also feeds the speakers.
  const sound = lines.sound;
  assert.equal(sound.length, 3);
  assert.match(sound[0], /^play\(\) with sound: ok; muted no, volume 1(, audio decoded \d+ kB)?$/);
  const meter = sound[1].match(/^level meter: on, AudioContext (\w+), audio tracks (\w+), peak (-?\d+\.\d) dBFS$/);
  assert.ok(meter, sound[1]);
  const peak = Number(meter[3]);
  assert.ok(peak > -21 && peak < -15, sound[1]);
  assert.equal(
    sound[2],
    'verdict: PLAYED (the page played it unmuted and its level was above zero; whether the speakers were on is for the ear)',
  );
  assert.deepEqual(outside, []);
});

// Boxes for the short stand-in (98 x 66, 30 fps): frame i's visible pixels at x = i..i+20,
// y = 10..30, so the box moves one video pixel a frame.
const shortBoxes = (bytes = SHORT.length) =>
  Buffer.from(
    JSON.stringify({
      bytes,
      width: 98,
      height: 66,
      fps: 30,
      boxes: Array.from({ length: 45 }, (_, i) => [i, 10, i + 20, 30]),
    }),
  );

// The page's clip as [top, right, bottom, left] CSS px, or null without one.
const clipOf = async () => {
  const clip = await video('v.style.clip');
  const m = /^rect\((\d+)px,? (\d+)px,? (\d+)px,? (\d+)px\)$/.exec(clip);
  return m ? m.slice(1).map(Number) : null;
};

// A window made ahead, loaded and held at `seconds`: the frame's index and the page's clip.
async function clipWhenHeldAt(seconds) {
  await video(`new Promise((resolve) => { v.addEventListener('seeked', resolve, { once: true }); v.currentTime = ${seconds}; })`);
  return { frame: Math.round((await video('v.currentTime')) * 30), clip: await clipOf() };
}

test("with the video's boxes the page clips it to the car's box, wherever the frame shown puts it", async () => {
  server.boxes = shortBoxes();
  await open('id=3&selftest=0&ready=1&muted=1');
  await waitForCall(page, 'show_event');
  // 400 x 300 window: the picture is 400 x 269.4 CSS px, 4.08 px per video pixel, on the bottom.
  const scale = 400 / 98;
  const top = 300 - 66 * scale;
  const held = [];
  for (const seconds of [0.3, 1.0]) {
    const { frame, clip } = await clipWhenHeldAt(seconds);
    assert.ok(clip, `no clip at ${seconds} s`);
    const [t, r, b, l] = clip;
    // The frame's box is inside the clip, and the clip leaves most of the window out.
    assert.ok(l <= frame * scale && r >= (frame + 20) * scale, `frame ${frame}: x ${l}..${r}`);
    assert.ok(t <= top + 10 * scale && b >= top + 30 * scale, `frame ${frame}: y ${t}..${b}`);
    assert.ok((r - l) * (b - t) < (400 * 300) / 4, `frame ${frame}: clip ${clip}`);
    held.push({ frame, left: l });
  }
  // Some 21 frames later the box stands 21 video pixels (86 CSS px) further right.
  const moved = held[1].left - held[0].left;
  const expected = (held[1].frame - held[0].frame) * scale;
  assert.ok(Math.abs(moved - expected) <= 2, `moved ${moved} px for ${expected}`);
  await page.evaluate('window.go()');
  const recorded = await waitForCall(page, 'show_done');
  assert.deepEqual(recorded.at(-1), ['show_done', { id: 3, lines: {}, errors: [] }]);
});

for (const [name, boxes] of [
  ['boxes of another file', () => shortBoxes(SHORT.length + 1)],
  ['no boxes file', () => 404],
]) {
  test(`with ${name} the video is not clipped and plays as ever`, async () => {
    server.boxes = boxes();
    await open('id=4&selftest=0&ready=1&muted=1');
    await waitForCall(page, 'show_event');
    assert.equal((await clipWhenHeldAt(0.5)).clip, null);
    await page.evaluate('window.go()');
    const recorded = await waitForCall(page, 'show_done');
    assert.equal(await clipOf(), null);
    assert.deepEqual(recorded.at(-1), ['show_done', { id: 4, lines: {}, errors: [] }]);
  });
}

test("the boxes file is the show video's: made from its bytes, one box for each frame", () => {
  const ui = path.join(__dirname, '../../ui/show');
  const boxes = JSON.parse(fs.readFileSync(path.join(ui, 'fly-2016.boxes.json')));
  assert.equal(boxes.bytes, fs.statSync(path.join(ui, 'fly-2016.webm')).size, 'rerun tools/car-boxes.py');
  assert.deepEqual([boxes.width, boxes.height, boxes.fps, boxes.boxes.length], [2016, 1310, 60, 797]);
});
