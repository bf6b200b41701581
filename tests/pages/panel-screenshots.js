// Pictures of the panel from its demonstration states, light and dark, at twice the CSS size:
//   node tests/pages/panel-screenshots.js [OUT_DIR] [FONT]   (default docs/ and Cantarell,
//   GNOME's own UI font, standing in for the desktop's system-ui)
// Each picture is the page as the panel window shows it, 344 x 506 CSS px.
'use strict';

const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const { startServer, launchBrowser, fontconfigFor } = require('./support');

const SHOTS = [
  ['panel-pomodoro-ready', 'pomo-ready', 'light'],
  ['panel-work-running', 'pomo-work', 'light'],
  ['panel-break-dark', 'pomo-break', 'dark'],
  ['panel-hourly', 'hourly', 'light'],
  ['panel-random', 'random', 'light'],
  ['panel-off', 'off', 'light'],
  ['panel-about', 'about', 'light'],
  ['panel-pomodoro-ready-dark', 'pomo-ready', 'dark'],
  ['panel-about-dark', 'about', 'dark'],
];

async function main() {
  const out = path.resolve(process.argv[2] || path.join(__dirname, '../../docs'));
  fs.mkdirSync(out, { recursive: true });
  const font = process.argv[3] || 'Cantarell';
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'skydrift-shots-'));
  const server = await startServer();
  const browser = await launchBrowser({ env: { ...process.env, FONTCONFIG_FILE: fontconfigFor(font, dir) } });
  try {
    const context = await browser.newContext({ viewport: { width: 344, height: 506 }, deviceScaleFactor: 2 });
    for (const [file, state, theme] of SHOTS) {
      const page = await context.newPage();
      // A still clock: a running countdown shows the state's own time left.
      await page.clock.install();
      await page.clock.pauseAt(Date.now());
      await page.goto(`${server.origin}/panel.html?state=${state}&theme=${theme}`);
      await page.waitForFunction(() => document.fonts.status === 'loaded' && document.querySelector('[data-link="model"]').textContent !== '');
      const target = path.join(out, `${file}.png`);
      await page.screenshot({ path: target });
      console.log(target);
      await page.close();
    }
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
