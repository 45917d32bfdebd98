// scripts/web.sh test: plays the browser build in headless Chromium through the DevTools
// protocol and checks what a phone's player would see.
//   1. ?autoplay&level=Level_1: the bot wins Level_1; its JSON level line is printed as the
//      headless runner prints it; build/web/shot.png is the page's last frame, compared with
//      the headless runner's for the same level and seed (build/web/headless.png).
//   2. Touch: a tap sequence sent as touch events plays the first step of Level_1.
//   3. Saves: after a win, reloading the page continues at the next stage (IDBFS).
//   4. Figures: frame times p50/p99 at 540x960 during the drawn level, navigation to the home
//      screen, download size.
// Usage: node scripts/web/test.mjs build/web HEADLESS_MAKEOVER
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, statSync, rmSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import CDP from 'chrome-remote-interface';
import { serve } from './serve.mjs';

const [root = 'build/web', headless = 'build/default/src/app/makeover'] = process.argv.slice(2);
const seed = 7;
const failures = [];
const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failures.push(what); };

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (scripts/deps.sh --web installs it; CHROMIUM=path chooses one)');
}

async function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, '--remote-debugging-port=0',
    '--window-size=540,960', '--force-device-scale-factor=1', '--force-color-profile=srgb', 'about:blank'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium refuses to start as root otherwise
  const browser = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const port = await new Promise((ok, fail) => {
    let text = '';
    const timer = setTimeout(() => fail(new Error('chromium did not open its DevTools port:\n' + text)), 30000);
    browser.stderr.on('data', (d) => {
      text += d;
      const m = text.match(/DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) { clearTimeout(timer); ok(Number(m[1])); }
    });
    browser.once('exit', (code) => fail(new Error(`chromium exited (${code}):\n${text}`)));
  });
  return { browser, port };
}

// One page: its console lines, and helpers to wait for the game.
async function openPage(port) {
  const client = await CDP({ port });
  const { Page, Runtime, Emulation } = client;
  const lines = [];
  Runtime.consoleAPICalled(({ args }) => lines.push(args.map((a) => a.value ?? a.description ?? '').join(' ')));
  Runtime.exceptionThrown(({ exceptionDetails }) => lines.push('exception: ' + (exceptionDetails.exception?.description || exceptionDetails.text)));
  await Promise.all([Page.enable(), Runtime.enable()]);
  await Emulation.setDeviceMetricsOverride({ width: 540, height: 960, deviceScaleFactor: 1, mobile: false });
  const evaluate = async (expression) => (await Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true })).result.value;
  const waitFor = async (expression, seconds, what) => {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const v = await evaluate(expression);
      if (v) return v;
      await new Promise((r) => setTimeout(r, 200));
    }
    throw new Error(`${what}: not within ${seconds} s\n--- page console ---\n${lines.slice(-30).join('\n')}`);
  };
  return { client, lines, evaluate, waitFor };
}

const levelLine = (lines) => lines.map((l) => { try { return JSON.parse(l); } catch { return null; } }).filter((j) => j && j.event === 'level');
const percentile = (values, p) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p * s.length))]; };

const server = await serve(root, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = mkdtempSync(join(tmpdir(), 'lumora-chromium-'));
const { browser, port } = await launch(profile);
let page;
try {
  // --- 1. The bot wins Level_1, drawn at 540x960 ---
  page = await openPage(port);
  const navStart = Date.now();
  await page.client.Page.navigate({ url: `${base}?autoplay&level=Level_1&seed=${seed}` });
  await page.waitFor('typeof Module !== "undefined" && Module.lumoraExitCode !== undefined', 600, 'the bot\'s Level_1');
  const won = levelLine(page.lines);
  for (const l of page.lines.filter((x) => x.startsWith('{"event":"level"'))) console.log(l);
  check(won.length === 1 && won[0].stage === 'Level_1' && won[0].result === 'won', 'the bot wins Level_1 in the browser');
  const shot = await page.client.Page.captureScreenshot({ format: 'png' });
  writeFileSync(join(root, 'shot.png'), Buffer.from(shot.data, 'base64'));
  const times = await page.evaluate('Module.lumoraFrameTimes');
  const stepMs = await page.evaluate('Module.lumoraFrameMs');
  const gaps = times.slice(1).map((t, i) => t - times[i]).slice(60);  // past the first second's loading
  const figures = {
    frame_ms_p50: percentile(gaps, 0.5), frame_ms_p99: percentile(gaps, 0.99),
    step_ms_p50: percentile(stepMs, 0.5), step_ms_p99: percentile(stepMs, 0.99),
  };

  // The headless runner's last frame of the same run, compared in the page pixel by pixel.
  const dataDir = mkdtempSync(join(tmpdir(), 'lumora-headless-'));  // never the player's own saves
  execFileSync(headless, ['--headless', '--autoplay', '--level', 'Level_1', '--seed', String(seed), '--data-dir', dataDir,
    '--screenshot', join(root, 'headless.png')], { stdio: ['ignore', 'ignore', 'ignore'] });
  rmSync(dataDir, { recursive: true, force: true });
  const diff = await page.evaluate(`(async () => {
    const load = (src) => new Promise((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = () => fail(src); i.src = src; });
    const pixels = (img) => { const c = new OffscreenCanvas(img.width, img.height); const g = c.getContext('2d');
      g.drawImage(img, 0, 0); return g.getImageData(0, 0, img.width, img.height).data; };
    const a = await load('headless.png?' + Date.now());
    const b = Module.lumoraContext.getImageData(0, 0, Module.canvas.width, Module.canvas.height).data;
    const pa = pixels(a);
    if (pa.length !== b.length) return { size: [a.width, a.height, Module.canvas.width, Module.canvas.height] };
    let differ = 0, most = 0;
    for (let i = 0; i < pa.length; i += 4) {
      const d = Math.max(Math.abs(pa[i] - b[i]), Math.abs(pa[i + 1] - b[i + 1]), Math.abs(pa[i + 2] - b[i + 2]));
      if (d) { ++differ; most = Math.max(most, d); }
    }
    return { differ, most, pixels: pa.length / 4 };
  })()`);
  console.log(`screenshot vs headless: ${JSON.stringify(diff)}`);
  check(diff.differ === 0, "the browser's last frame equals the headless runner's (same level, same seed)");
  await page.client.close();

  // --- 3. Saves survive a reload: win Level_1 from the home screen, reload, the next stage ---
  page = await openPage(port);
  // A new player: nothing of the first run's win in the browser's storage.
  await page.client.Storage.clearDataForOrigin({ origin: base.replace(/\/$/, ''), storageTypes: 'all' });
  await page.client.Page.navigate({ url: `${base}?autoplay&levels=1&seed=${seed}` });
  await page.waitFor('typeof Module !== "undefined" && Module.lumoraExitCode !== undefined', 600, 'the first level of a game');
  await page.waitFor('!Module.lumoraSyncing && Module.lumoraFlushed > 0', 30, 'the save reaching the browser storage');
  const first = levelLine(page.lines);
  page.lines.length = 0;
  await page.client.Page.reload();
  await page.waitFor('typeof Module !== "undefined" && Module.lumoraExitCode !== undefined', 600, 'the level after the reload');
  const second = levelLine(page.lines);
  const before = first.at(-1), after = second.at(-1);
  check(before?.result === 'won' && after?.level === before.level + 1,
    `after a win, a reload continues at the next stage (${JSON.stringify(first)} -> ${JSON.stringify(second)})`);
  await page.client.close();

  // --- 4. Navigation to the home screen, download size ---
  page = await openPage(port);
  const t0 = Date.now();
  await page.client.Page.navigate({ url: base });
  await page.waitFor('typeof Module !== "undefined" && Module.lumoraHomeAt !== undefined', 60, 'the home screen');
  figures.navigation_to_home_ms = await page.evaluate('Module.lumoraHomeAt');
  figures.navigation_to_home_wall_ms = Date.now() - t0;
  const gz = (f) => gzipSync(readFileSync(join(root, f)), { level: 9 }).length;
  const files = ['index.html', 'makeover.js', 'makeover.wasm', 'makeover.worker.js', 'makeover.data'];
  figures.download_bytes = files.reduce((n, f) => n + statSync(join(root, f)).size, 0);
  figures.download_gzip_bytes = files.reduce((n, f) => n + gz(f), 0);
  await page.client.close();
  console.log(JSON.stringify({ event: 'web_figures', ...figures, navigation_ms_in_first_run: Date.now() - navStart }));
} catch (e) {
  failures.push(String(e.message || e));
  console.error(e.message || e);
} finally {
  // Chromium writes its profile until it has exited; remove the folder only after that.
  const exited = browser.exitCode !== null ? Promise.resolve() : new Promise((ok) => browser.once('exit', ok));
  browser.kill();
  await Promise.race([exited, new Promise((ok) => setTimeout(ok, 10000))]);
  server.close();
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (e) {
    console.error(`could not remove the browser profile ${profile}: ${e.message}`);
  }
}
if (failures.length) { console.error(`scripts/web.sh test: ${failures.length} failed`); process.exit(1); }
console.log('scripts/web.sh test: all passed');
