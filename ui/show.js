// The show page: plays the car video once over a transparent window and tells the app when
// it is over. In a window made ahead it loads first, says "ready" and waits for window.go().
// In a self-test it also measures frames, stalls and the sound level, sends the alpha mask of
// the held frame and returns its measurements as report lines.
//
// The bridge (what the app provides, and what this page expects):
//   Before any page script runs, the app defines
//     window.__skydriftBridge = { invoke(command, args) }
//   invoke takes a command name (string) and one plain object of named arguments, and returns
//   a Promise that resolves with the command's reply (a JSON value, null for the show commands)
//   or rejects with an Error whose message is the rejection text. The Linux app builds it over
//   window.webkit.messageHandlers.skydrift.postMessage({command, args}) (a script message with
//   reply). The app reaches this page only by evaluating "window.go && window.go()" and
//   "window.setMuted && window.setMuted(true|false)".
//   Without the bridge (a plain browser) invoke only records [command, args] in the array
//   window.__skydrift, so a check can read the calls.
'use strict';

(() => {
  const LONG_MS = 25;
  const VIDEO = 'show/fly-2016.webm';
  const PAUSE_AT = [11.3, 11.9];
  const CELL = 4;
  const FILE_FRAMES = 797;
  // Playback that stops this close to the end counts as the end: an engine may run out of
  // stream a few ms short of the declared length and then never fire 'ended'.
  const END_SLACK_S = 2 / 60;
  const STALL_CHECK_MS = 250;
  // The box of the visible pixels of each of the video's frames (tools/car-boxes.py writes it).
  // The video is clipped to the boxes of the frames around the one playing, so that the engine
  // composes only that part of the window on each frame. The clip also covers a frame behind,
  // three ahead and a margin (a share of the window): a frame callback may run a frame or two
  // apart from the frame composed.
  const BOXES = 'show/fly-2016.boxes.json';
  const CLIP_BEHIND = 1;
  const CLIP_AHEAD = 3;
  const CLIP_MARGIN = 0.02;

  const params = new URLSearchParams(location.search);
  const id = Number(params.get('id') ?? 0);
  const selftest = params.get('selftest') === '1';
  const ready = params.get('ready') === '1';
  const muted = params.get('muted') === '1';
  // The panel's Mute as last told: the URL's value until window.setMuted says otherwise.
  let panelMuted = muted;

  const v = document.getElementById('v');

  const errors = [];
  const at = {
    script: performance.now(),
    fetched: null,
    ready: null,
    go: null,
    played: null,
    firstFrame: null,
  };
  const frames = []; // [callback time, media time, presented frames]
  // The engine's frame counts as of the newest frame: WebKitGTK gives zeros once it has ended.
  let quality = null;
  const audio = { play: 'not started', peak: 0, context: 'n/a', tracks: null, meter: null };
  const waits = []; // [time, media time, event name]
  let done = false;
  let captured = false;
  let captureIndex = -1;
  let bytes = 0;
  let loaded = false;
  let starting = false;
  let boxes = null; // the boxes, once they are known to be this video's

  const messageOf = (e) => (e && e.message !== undefined ? e.message : String(e));
  const addError = (prefix, e) => errors.push(prefix + messageOf(e));
  const f1 = (x) => Number(x).toFixed(1);
  const f2 = (x) => Number(x).toFixed(2);

  function invoke(command, args) {
    const bridge = window.__skydriftBridge;
    if (bridge && typeof bridge.invoke === 'function') {
      return bridge.invoke(command, args);
    }
    if (!Array.isArray(window.__skydrift)) window.__skydrift = [];
    // A copy: what was sent, not what the page's lists become later.
    window.__skydrift.push([command, JSON.parse(JSON.stringify(args))]);
    return Promise.resolve(null);
  }

  function mediaErrorText() {
    const e = v.error;
    return e ? `${e.code} ${e.message}` : 'unknown';
  }

  function finish() {
    if (done) return;
    done = true;
    let lines = {};
    if (selftest) {
      try {
        lines = report();
      } catch (e) {
        addError('report: ', e);
      }
    }
    invoke('show_done', { id, lines, errors: errors.slice() });
  }

  async function start() {
    if (starting) return;
    starting = true;
    v.muted = panelMuted;
    v.volume = 1;
    if (typeof v.requestVideoFrameCallback === 'function') v.requestVideoFrameCallback(onFrame);
    watchForStallAtEnd();
    try {
      await v.play();
      audio.play = 'ok';
    } catch (e) {
      // Refused with sound (autoplay policy): the picture still plays, muted.
      audio.play = `${e.name}: ${e.message}`;
      v.muted = true;
      await v.play();
    }
    at.played = performance.now();
    if (selftest && !v.muted) audioMeter();
  }

  // Finishes when the media time has not moved between two checks and stands within
  // END_SLACK_S of the end, and no frame has come for a check; a stall earlier on is left to
  // the app's time-out.
  function watchForStallAtEnd() {
    let last = -1;
    const timer = setInterval(() => {
      if (done) {
        clearInterval(timer);
        return;
      }
      const t = v.currentTime;
      const lastFrame = frames.length ? frames[frames.length - 1][0] : -Infinity;
      const noFrames = performance.now() - lastFrame >= STALL_CHECK_MS;
      // On a busy machine the frame callbacks may stop coming while the video plays on: the
      // pause's mask is then taken here.
      if (selftest && !captured && t >= PAUSE_AT[0] && t <= PAUSE_AT[1] && noFrames) {
        capturePause(t, frames.length - 1);
      }
      const nearEnd = Number.isFinite(v.duration) && v.duration - t <= END_SLACK_S;
      // While the level meter's audio graph takes the sound, WebKitGTK's media time runs about
      // a second ahead of the picture and stands at the end while the picture still plays.
      if (t === last && nearEnd && noFrames) {
        clearInterval(timer);
        finish();
      }
      last = t;
    }, STALL_CHECK_MS);
  }

  function startOrFinish() {
    start().catch((e) => {
      addError('start: ', e);
      finish();
    });
  }

  function onFrame(now, meta) {
    clipTo(meta.mediaTime);
    frames.push([now, meta.mediaTime, meta.presentedFrames]);
    if (selftest && typeof v.getVideoPlaybackQuality === 'function') {
      quality = v.getVideoPlaybackQuality();
    }
    if (frames.length === 1) {
      at.firstFrame = now;
      invoke('show_event', { id, kind: 'first_frame' });
    }
    if (selftest && !captured && meta.mediaTime >= PAUSE_AT[0] && meta.mediaTime <= PAUSE_AT[1]) {
      capturePause(meta.mediaTime, frames.length - 1);
    }
    if (!done) v.requestVideoFrameCallback(onFrame);
  }

  // Clips the video to the boxes around the frame at `mediaTime`, in the window's CSS px (the
  // picture fits the window, centred, on its bottom edge). Without this video's boxes, nothing.
  // The old `clip` property, as the engine clips with a rectangle; `clip-path` has it mask the
  // video's layer, which costs more than drawing the whole window.
  function clipTo(mediaTime) {
    if (!boxes || v.videoWidth !== boxes.width || v.videoHeight !== boxes.height) return;
    const list = boxes.boxes;
    const i = Math.round(mediaTime * boxes.fps);
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (let k = i - CLIP_BEHIND; k <= i + CLIP_AHEAD; k++) {
      const b = list[Math.max(0, Math.min(list.length - 1, k))];
      if (!b) continue;
      [x0, y0, x1, y1] = [Math.min(x0, b[0]), Math.min(y0, b[1]), Math.max(x1, b[2]), Math.max(y1, b[3])];
    }
    if (x0 > x1) return;
    const cw = window.innerWidth;
    const ch = window.innerHeight;
    const s = Math.min(cw / v.videoWidth, ch / v.videoHeight);
    const dx = (cw - v.videoWidth * s) / 2;
    const dy = ch - v.videoHeight * s;
    const left = Math.max(0, Math.floor(dx + x0 * s - CLIP_MARGIN * cw));
    const top = Math.max(0, Math.floor(dy + y0 * s - CLIP_MARGIN * ch));
    const right = Math.min(cw, Math.ceil(dx + x1 * s + CLIP_MARGIN * cw));
    const bottom = Math.min(ch, Math.ceil(dy + y1 * s + CLIP_MARGIN * ch));
    const clip = `rect(${top}px, ${right}px, ${bottom}px, ${left}px)`;
    if (v.style.clip !== clip) v.style.clip = clip;
  }

  // The boxes file, or null when it cannot be had or is not for a video of `size` bytes.
  async function boxesFor(loading, size) {
    try {
      const r = await loading;
      if (!r.ok) return null;
      const b = await r.json();
      return b && b.bytes === size && Array.isArray(b.boxes) && b.fps > 0 ? b : null;
    } catch {
      return null;
    }
  }

  function capturePause(mediaTime, frameIndex) {
    try {
      const cols = Math.round(v.videoWidth / CELL);
      const rows = Math.round(v.videoHeight / CELL);
      const canvas = document.createElement('canvas');
      canvas.width = cols;
      canvas.height = rows;
      const g = canvas.getContext('2d', { willReadFrequently: true });
      g.imageSmoothingQuality = 'high';
      g.drawImage(v, 0, 0, cols, rows);
      const px = g.getImageData(0, 0, cols, rows).data;
      const cells = new Array(cols * rows);
      let drawn = false;
      for (let i = 0; i < cells.length; i++) {
        const a = px[i * 4 + 3];
        cells[i] = a === 0 ? '0' : a === 255 ? '2' : '1';
        if (a !== 0) drawn = true;
      }
      // A frame drawn before the decoder has one comes back empty: take the next frame.
      if (!drawn) return;
      captured = true;
      captureIndex = frameIndex;
      invoke('pause_capture', { id, mask: cells.join(''), cols, rows, mediaTime }).catch((e) =>
        addError('pause_capture: ', e),
      );
    } catch (e) {
      captured = true;
      captureIndex = frameIndex;
      addError('pause mask: ', e);
    }
  }

  // The level of what the video plays. Media elements here have no captureStream, so the
  // element's sound is routed through an audio graph that feeds both the analyser and the
  // speakers.
  function audioMeter() {
    try {
      audio.tracks = v.audioTracks ? v.audioTracks.length : null;
      if (audio.tracks === 0) {
        audio.meter = 'no audio track in the stream';
        return;
      }
      const Context = window.AudioContext || window.webkitAudioContext;
      const ctx = new Context();
      const source = ctx.createMediaElementSource(v);
      const analyser = ctx.createAnalyser();
      analyser.fftSize = 2048;
      source.connect(analyser);
      source.connect(ctx.destination);
      audio.meter = 'on';
      audio.context = ctx.state;
      if (ctx.state === 'suspended') ctx.resume().catch(() => {});
      const samples = new Float32Array(analyser.fftSize);
      const timer = setInterval(() => {
        try {
          audio.context = ctx.state;
          if (done) {
            clearInterval(timer);
            ctx.close().catch(() => {});
            return;
          }
          analyser.getFloatTimeDomainData(samples);
          for (const s of samples) audio.peak = Math.max(audio.peak, Math.abs(s));
        } catch (e) {
          clearInterval(timer);
          audio.meter = `failed: ${messageOf(e)}`;
        }
      }, 50);
    } catch (e) {
      audio.meter = `failed: ${messageOf(e)}`;
    }
  }

  function report() {
    const dpr = window.devicePixelRatio;
    const cw = window.innerWidth;
    const ch = window.innerHeight;
    const nw = v.videoWidth;
    const nh = v.videoHeight;
    const s = Math.min(cw / nw, ch / nh);
    const dw = nw * s;
    const dh = nh * s;
    const dx = (cw - dw) / 2;
    const dy = ch - dh;
    const offset = -new Date().getTimezoneOffset() / 60;
    const page = [
      `time: ${new Date().toLocaleString('sv-SE')} (UTC${offset >= 0 ? '+' : ''}${offset})`,
      `page: ${cw}x${ch} CSS px, devicePixelRatio ${dpr}; video ${nw}x${nh}, shown ${f1(dw * dpr)}x${f1(dh * dpr)} px at (${f1(dx * dpr)}, ${f1(dy * dpr)}) in the window`,
      `video: ${(bytes / 1e6).toFixed(2)} MB, duration ${v.duration.toFixed(3)} s, played to ${v.currentTime.toFixed(3)} s, ended ${v.ended ? 'yes' : 'no'}`,
    ];
    return { page, smooth: smoothLines(), sound: soundLines(), errors: errors.slice() };
  }

  function smoothLines() {
    const lines = [];
    const atEnd = typeof v.getVideoPlaybackQuality === 'function' ? v.getVideoPlaybackQuality() : null;
    const q = quality && (!atEnd || atEnd.totalVideoFrames < quality.totalVideoFrames) ? quality : atEnd;
    lines.push(
      q
        ? `frames (getVideoPlaybackQuality): total ${q.totalVideoFrames}, dropped ${q.droppedVideoFrames}, corrupted ${q.corruptedVideoFrames} (the file has ${FILE_FRAMES})`
        : 'frames: getVideoPlaybackQuality not available',
    );
    const intervals = [];
    let skipped = 0;
    for (let i = 1; i < frames.length; i++) {
      intervals.push(frames[i][0] - frames[i - 1][0]);
      const presented = frames[i][2] - frames[i - 1][2];
      if (presented > 1) skipped += presented - 1;
    }
    const first = at.firstFrame;
    if (intervals.length > 0) {
      const n = intervals.length;
      const sorted = intervals.slice().sort((a, b) => a - b);
      const mean = intervals.reduce((sum, x) => sum + x, 0) / n;
      const p99 = sorted[Math.min(n - 1, Math.floor(n * 0.99))];
      const max = sorted[n - 1];
      const long = [];
      intervals.forEach((d, i) => {
        if (d > LONG_MS) {
          const [time, media] = frames[i + 1];
          long.push(`${f2((time - first) / 1000)} s (media ${f2(media)}) ${f1(d)} ms`);
        }
      });
      lines.push(
        `shown frames (requestVideoFrameCallback): ${frames.length}, interval mean ${f1(mean)} ms, p99 ${f1(p99)} ms, max ${f1(max)} ms, longer than ${LONG_MS} ms: ${long.length}`,
      );
      let presentedLine = `frames presented between callbacks (not seen by the page): ${skipped}`;
      if (captureIndex >= 0 && captureIndex < n) {
        presentedLine += `; the interval after the pause screenshot ${f1(intervals[captureIndex])} ms`;
      }
      lines.push(presentedLine);
      lines.push(`long intervals at (seconds from the first frame): ${long.length ? long.join(', ') : 'none'}`);
    } else {
      lines.push('shown frames (requestVideoFrameCallback): none');
    }
    const waitTexts = waits.map(([time, media, name]) => {
      const when = first === null || time < first ? 'before the first frame' : `${f2((time - first) / 1000)} s`;
      return `${name} at ${when} (media ${f2(media)})`;
    });
    lines.push(
      `video ran out of decoded frames ('waiting'/'stalled'): ${waitTexts.length ? waitTexts.join(', ') : 'never'}`,
    );
    const ms = (x) => f1(x ?? 0);
    lines.push(
      `page timeline from navigation: script ${ms(at.script)} ms, video fetched ${ms(at.fetched)} ms, ` +
        (ready ? `ready ${ms(at.ready)} ms, go ${ms(at.go)} ms, ` : '') +
        `play() resolved ${ms(at.played)} ms, first frame ${ms(at.firstFrame)} ms`,
    );
    return lines;
  }

  function soundLines() {
    let played = `play() with sound: ${audio.play}; muted ${panelMuted ? "yes (the panel's Mute is on)" : 'no'}, volume ${v.volume}`;
    if (typeof v.webkitAudioDecodedByteCount === 'number') {
      played += `, audio decoded ${(v.webkitAudioDecodedByteCount / 1000).toFixed(0)} kB`;
    }
    const peak = audio.peak > 0 ? `${(20 * Math.log10(audio.peak)).toFixed(1)} dBFS` : 'silence';
    const meter = `level meter: ${audio.meter ?? 'not started'}, AudioContext ${audio.context}, audio tracks ${audio.tracks}, peak ${peak}`;
    let verdict;
    if (panelMuted) {
      verdict = "MUTED by the panel's Mute (turn it off and run the self-test again to check the sound)";
    } else if (audio.play !== 'ok') {
      verdict =
        'BLOCKED: the browser refused to play with sound without a click (autoplay policy); the show ran muted';
    } else if (audio.peak > 0.001) {
      verdict =
        'PLAYED (the page played it unmuted and its level was above zero; whether the speakers were on is for the ear)';
    } else if (audio.meter !== 'on') {
      verdict = 'play() with sound was allowed; the level could not be measured';
    } else {
      verdict = 'play() with sound was allowed, but the level stayed at zero';
    }
    return [played, meter, `verdict: ${verdict}`];
  }

  window.addEventListener('error', (e) => errors.push(`js: ${e.message}`));
  window.addEventListener('unhandledrejection', (e) => addError('promise: ', e.reason));
  v.addEventListener('error', () => {
    errors.push(`video: ${mediaErrorText()}`);
    finish();
  });
  v.addEventListener('ended', finish);
  for (const name of ['waiting', 'stalled']) {
    v.addEventListener(name, () => waits.push([performance.now(), v.currentTime, name]));
  }

  window.go = () => {
    if (at.go !== null) return;
    at.go = performance.now();
    if (loaded) startOrFinish();
  };
  window.setMuted = (m) => {
    panelMuted = Boolean(m);
    v.muted = panelMuted;
  };

  function dataUrlOf(blob) {
    return new Promise((resolve, reject) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.onerror = () => reject(new Error(`read ${VIDEO}: ${reader.error}`));
      reader.readAsDataURL(blob);
    });
  }

  async function main() {
    const boxesLoading = fetch(BOXES);
    boxesLoading.catch(() => {});
    const r = await fetch(VIDEO);
    if (!r.ok) throw new Error(`fetch ${VIDEO}: ${r.status}`);
    const blob = await r.blob();
    bytes = blob.size;
    at.fetched = performance.now();
    boxes = await boxesFor(boxesLoading, bytes);
    // The first frame stands in the window made ahead before go, and a seek shows another.
    v.addEventListener('loadeddata', () => clipTo(v.currentTime));
    v.addEventListener('seeked', () => clipTo(v.currentTime));
    // WebKitGTK's player breaks off large blob: URLs a second or so in; a data: URL of the
    // same bytes in memory plays whole.
    v.src = await dataUrlOf(blob);
    if (ready) {
      await new Promise((resolve, reject) => {
        v.addEventListener('canplay', resolve, { once: true });
        v.addEventListener('error', () => reject(new Error(`video: ${mediaErrorText()}`)), { once: true });
        v.load();
      });
      at.ready = performance.now();
      loaded = true;
      invoke('show_event', { id, kind: 'ready' });
      if (at.go !== null) await start();
    } else {
      loaded = true;
      await start();
    }
  }

  main().catch((e) => {
    addError('start: ', e);
    finish();
  });
})();
