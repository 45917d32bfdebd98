// scripts/web.sh test: plays the browser build in headless Chromium through the DevTools
// protocol and checks what a phone's player would see.
//   1. ?autoplay&level=Level_1: the bot wins Level_1; its JSON level line is printed as the
//      headless runner prints it; build/web/shot.png is the page's last frame, compared with
//      the headless runner's for the same level and seed (build/web/headless.png).
//   2. Touch: on ?level=Level_1 (no bot) a finger sent as touch events (Input.dispatchTouchEvent)
//      plays the first step: it presses on the tool and moves it so its working point reaches
//      each zone, looking where they are on screen (Module.lumoraStepGuide) as a player looks,
//      holding still while an action plays; the game reports the step final. Then, on the
//      same page: pictures downloaded by the game's own routine through the browser's fetch
//      (one from the server, a missing one and one that is not a picture, each failure one clear
//      error line), and the phone's fit: at other screen sizes and pixel ratios (a turn
//      included) the canvas takes the new size and the next frame is drawn at it.
//   3. Saves: after a win, reloading the page continues at the next stage (IDBFS).
//   4. Figures: frame times p50/p99 at 540x960 during the drawn level, navigation to the home
//      screen, download size. The frame times are the page's own record (Module.lumoraFrames):
//      the display refresh each frame was made for and when its work was done; the test leaves
//      the page alone while the level plays (it awaits Module.lumoraEnd), as no player's page
//      is asked anything 5 times a second.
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
  // A process group of its own: Chromium's helpers (zygote, renderers, GPU, crash handler) are
  // its children, and all of them are ended and waited for before its profile is removed.
  const browser = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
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

// Ends Chromium's process group (the one it was started in) and waits until none of it is left:
// SIGTERM, and SIGKILL for what still runs after 10 s.
async function endGroup(browser) {
  const signal = (sig) => { try { process.kill(-browser.pid, sig); return true; } catch { return false; } };
  const alive = () => signal(0);
  signal('SIGTERM');
  for (const [sig, seconds] of [[null, 10], ['SIGKILL', 5]]) {
    if (sig) signal(sig);
    const end = Date.now() + seconds * 1000;
    while (alive() && Date.now() < end) await new Promise((ok) => setTimeout(ok, 50));
    if (!alive()) return;
  }
  console.error(`chromium's processes (group ${browser.pid}) did not end`);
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
  const evaluate = async (expression) => {
    const { result, exceptionDetails } = await Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
    if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
    return result.value;
  };
  const waitFor = async (expression, seconds, what) => {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const v = await evaluate(expression);
      if (v) return v;
      await new Promise((r) => setTimeout(r, 200));
    }
    throw new Error(`${what}: not within ${seconds} s\n--- page console ---\n${lines.slice(-30).join('\n')}`);
  };
  // Resolves once the game has drawn another frame (at most 5 s), with the step guide then.
  const nextFrame = () => evaluate(`new Promise((ok) => {
    const n = Module.lumoraFrames.count, end = performance.now() + 5000;
    const wait = () => (Module.lumoraFrames.count > n || performance.now() > end) ? ok(Module.lumoraStepGuide()) : requestAnimationFrame(wait);
    wait();
  })`);
  // Resolves with the game's exit code once it ends, asking the page once (not every 200 ms).
  const waitForEnd = async (seconds, what) => {
    await waitFor('typeof Module !== "undefined" && !!Module.lumoraEnd', 60, `${what}: the page`);
    const code = await evaluate(`Promise.race([Module.lumoraEnd, new Promise((ok) => setTimeout(() => ok(null), ${seconds * 1000}))])`);
    if (code === null) throw new Error(`${what}: not within ${seconds} s\n--- page console ---\n${lines.slice(-30).join('\n')}`);
    return code;
  };
  return { client, lines, evaluate, waitFor, waitForEnd, nextFrame };
}

// One finger on the page, in CSS pixels of the viewport.
const touch = (page, type, at) => page.client.Input.dispatchTouchEvent({
  type, touchPoints: at ? [{ x: at[0], y: at[1], id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
});

// Plays the current drag step with one finger as a player does: waits until the tool stands
// ready, presses on it, then moves it (at most `stepPx` a frame) so its working point goes to
// the first zone not yet treated; while an action plays the finger holds still. Lifts the
// finger once the step is final (or once `seconds` have passed since the level showed).
// Returns the last guide.
async function playDragStepByTouch(page, seconds, stepPx = 10) {
  const ready = (g) => g?.playing && g.state === 'IDLE' && !g.busy && g.tool && !g.tool_locked;
  let guide = await page.waitFor('typeof Module !== "undefined" && Module.lumoraStepGuide && Module.lumoraStepGuide()',
    120, 'the level');
  const end = Date.now() + seconds * 1000;
  for (let prev = null; !(ready(guide) && prev && guide.tool.join() === prev.tool.join()); ) {  // standing still
    if (Date.now() > end) throw new Error(`the tool of the step never stood ready: ${JSON.stringify(guide)}`);
    prev = ready(guide) ? guide : null;
    guide = await page.nextFrame();
  }
  const step = guide.step;
  const origin = await page.evaluate('(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top]; })()');
  let finger = [origin[0] + guide.tool[0], origin[1] + guide.tool[1]];
  await touch(page, 'touchStart', finger);
  while (Date.now() < end) {
    guide = await page.nextFrame();
    if (!guide.playing || guide.step !== step || guide.state === 'FINAL') break;
    if (guide.state !== 'IDLE' || guide.busy || !guide.point) continue;  // an action plays
    const zone = guide.zones.find((z) => z.shown && !z.finished);
    if (!zone) continue;
    const dx = zone.at[0] - guide.point[0], dy = zone.at[1] - guide.point[1];
    const away = Math.hypot(dx, dy);
    if (away < 0.5) continue;
    const k = Math.min(1, stepPx / away);
    finger = [finger[0] + dx * k, finger[1] + dy * k];
    await touch(page, 'touchMove', finger);
  }
  await touch(page, 'touchEnd');
  return guide;
}

const levelLine = (lines) => lines.map((l) => { try { return JSON.parse(l); } catch { return null; } }).filter((j) => j && j.event === 'level');
const percentile = (values, p) => { const s = [...values].sort((a, b) => a - b); return s[Math.min(s.length - 1, Math.floor(p * s.length))]; };
const round = (x) => Math.round(x * 100) / 100;

// The frame figures from the page's record, past the first second (loading):
// - frame_ms: the time between the display refreshes of successive frames, what a player sees;
// - refreshes_skipped: refreshes the page made no frame for; frames_done_late: frames whose
//   work ended after their refresh was over (shown one refresh late);
// - frame_done_ms: from a frame's refresh to the end of its work (the page's part of the frame:
//   waiting for its turn on the page's thread, the engine's step and drawing, the canvas);
// - frame_end_interval_ms: the time between the ends of successive frames' work, which adds
//   how much longer one step took than the one before to the display's interval;
// - step_ms: the engine's step and drawing.
function frameFigures(record) {
  const shown = record.shown.slice(60), done = record.done.slice(60), stepMs = record.stepMs.slice(60);
  const gaps = (a) => a.slice(1).map((t, i) => t - a[i]);
  const frame = gaps(shown), refresh = percentile(frame, 0.5);
  const doneIn = done.map((t, i) => t - shown[i]);
  const figures = { frames: shown.length };
  const pair = (name, values) => { figures[`${name}_p50`] = round(percentile(values, 0.5)); figures[`${name}_p99`] = round(percentile(values, 0.99)); };
  pair('frame_ms', frame);
  figures.refreshes_skipped = frame.reduce((n, g) => n + Math.max(0, Math.round(g / refresh) - 1), 0);
  figures.frames_done_late = doneIn.filter((t) => t > refresh).length;
  pair('frame_done_ms', doneIn);
  pair('frame_end_interval_ms', gaps(done));
  pair('step_ms', stepMs);
  return figures;
}

// LUMORA_WEB_TRACE=FILE: Chromium's trace of the bot's level (the page's tasks and animation
// frames, the collector, the compositor and the display's frames), for Perfetto or
// chrome://tracing. Tracing slows the frames it records: the figures of such a run are not
// the page's.
async function startTrace(client) {
  const events = [];
  client.Tracing.dataCollected(({ value }) => events.push(...value));
  await client.Tracing.start({ transferMode: 'ReportEvents', traceConfig: { includedCategories: [
    'devtools.timeline', 'disabled-by-default-devtools.timeline', 'disabled-by-default-devtools.timeline.frame',
    'v8.gc', 'blink', 'cc', 'viz', 'toplevel', 'renderer.scheduler'] } });
  return {
    save: async (file) => {
      const complete = new Promise((ok) => client.Tracing.tracingComplete(ok));
      await client.Tracing.end();
      await complete;
      writeFileSync(file, JSON.stringify({ traceEvents: events }));
      console.log(`trace of the bot's Level_1: ${file} (${events.length} events)`);
    },
  };
}

const server = await serve(root, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = mkdtempSync(join(tmpdir(), 'lumora-chromium-'));
const { browser, port } = await launch(profile);
let page;
try {
  // --- 1. The bot wins Level_1, drawn at 540x960 ---
  page = await openPage(port);
  const navStart = Date.now();
  const trace = process.env.LUMORA_WEB_TRACE ? await startTrace(page.client) : null;
  await page.client.Page.navigate({ url: `${base}?autoplay&level=Level_1&seed=${seed}` });
  await page.waitForEnd(600, 'the bot\'s Level_1');
  if (trace) await trace.save(process.env.LUMORA_WEB_TRACE);
  const won = levelLine(page.lines);
  for (const l of page.lines.filter((x) => x.startsWith('{"event":"level"'))) console.log(l);
  check(won.length === 1 && won[0].stage === 'Level_1' && won[0].result === 'won', 'the bot wins Level_1 in the browser');
  const shot = await page.client.Page.captureScreenshot({ format: 'png' });
  writeFileSync(join(root, 'shot.png'), Buffer.from(shot.data, 'base64'));
  const figures = frameFigures(await page.evaluate('Module.lumoraFrameRecord()'));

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

  // --- 2. Touch plays the first step of Level_1; pictures; the phone's fit ---
  page = await openPage(port);
  await page.client.Storage.clearDataForOrigin({ origin: base.replace(/\/$/, ''), storageTypes: 'all' });
  await page.client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 1 });
  await page.client.Page.navigate({ url: `${base}?level=Level_1&seed=${seed}` });
  const touched = await playDragStepByTouch(page, 60);
  const finished = await page.evaluate('Module.lumoraStepsFinished');
  for (const l of page.lines.filter((x) => x.startsWith('{"event":"step"'))) console.log(l);
  check(finished.length === 1 && finished[0].stage === 'Level_1' && finished[0].step === 0,
    `touch events play the first step of Level_1 (${JSON.stringify(finished)}; guide at the end: step ${touched.step} ${touched.state})`);

  // Pictures through the game's download routine and the browser's fetch: each ends once,
  // and a failure is one error line that names the address and why.
  const pictures = [
    { file: 'headless.png', status: 1, size: [540, 960] },
    { file: 'missing.png', status: -1, error: 'HTTP error 404' },
    { file: 'index.html', status: -1, error: 'is not a picture' },
  ];
  for (const p of pictures) {
    const url = base + p.file;
    const from = page.lines.length;
    await page.evaluate(`Module.lumoraDownloadPicture(${JSON.stringify(url)})`);
    const got = await page.waitFor(`Module.lumoraPictures.find((p) => p.url === ${JSON.stringify(url)})`, 30, `the download of ${url}`);
    const errors = page.lines.slice(from).filter((l) => l.startsWith('[error]') && l.includes('[FileHelper] DOLoadTexture: ' + url));
    const ok = got.status === p.status &&
      (p.size ? got.width === p.size[0] && got.height === p.size[1] && errors.length === 0
        : errors.length === 1 && errors[0].includes(p.error));
    check(ok, `picture download of ${p.file}: ${JSON.stringify(got)}${errors.length ? ' ' + errors.join(' | ') : ''}`);
  }

  // The phone's fit: other screens (a phone upright, the same phone turned, a small window);
  // each time the canvas takes the fitted 9:16 box at the pixel ratio and a frame is drawn at it.
  const screens = [
    { width: 360, height: 740, deviceScaleFactor: 3, mobile: true },
    { width: 740, height: 360, deviceScaleFactor: 3, mobile: true },
    { width: 500, height: 700, deviceScaleFactor: 1.5, mobile: false },
  ];
  for (const screen of screens) {
    await page.client.Emulation.setDeviceMetricsOverride(screen);
    const want = [0, Math.floor(Math.min(screen.height, screen.width * 16 / 9) * screen.deviceScaleFactor)];
    want[0] = Math.round(want[1] * 9 / 16);
    const drawn = await page.waitFor(`(() => {
      const c = Module.canvas, image = Module.lumoraImage;
      if (c.width !== ${want[0]} || c.height !== ${want[1]} || !image || image.width !== c.width || image.height !== c.height) return null;
      const box = c.getBoundingClientRect();
      const shown = Module.lumoraContext.getImageData(0, 0, c.width, c.height).data;
      let lit = 0;
      for (let i = 0; i < shown.length; i += 4) lit += (shown[i] | shown[i + 1] | shown[i + 2]) !== 0;
      return { pixels: [c.width, c.height], css: [box.width, box.height], ratio: devicePixelRatio, lit: lit / (shown.length / 4) };
    })()`, 30, `the canvas at ${JSON.stringify(screen)}`);
    const fits = Math.abs(drawn.css[0] * drawn.ratio - want[0]) < 1 && Math.abs(drawn.css[1] * drawn.ratio - want[1]) < 1 &&
      drawn.css[0] <= screen.width + 0.5 && drawn.css[1] <= screen.height + 0.5;
    check(fits && drawn.lit > 0.5, `at ${screen.width}x${screen.height}@${screen.deviceScaleFactor} the canvas follows and is drawn (${JSON.stringify(drawn)})`);
  }
  await page.client.Emulation.setTouchEmulationEnabled({ enabled: false });
  await page.client.close();

  // --- 3. Saves survive a reload: win Level_1 from the home screen, reload, the next stage ---
  page = await openPage(port);
  // A new player: nothing of the first run's win in the browser's storage.
  await page.client.Storage.clearDataForOrigin({ origin: base.replace(/\/$/, ''), storageTypes: 'all' });
  await page.client.Page.navigate({ url: `${base}?autoplay&levels=1&seed=${seed}` });
  await page.waitForEnd(600, 'the first level of a game');
  await page.waitFor('!Module.lumoraSyncing && Module.lumoraFlushed > 0', 30, 'the save reaching the browser storage');
  const first = levelLine(page.lines);
  await page.client.Page.reload();
  // The level the game opens after the reload (it need not be played through for that).
  const after = await page.waitFor('typeof Module !== "undefined" && Module.lumoraStepGuide && ' +
    '(() => { const g = Module.lumoraStepGuide(); return g.playing && { stage: g.stage, level: g.level }; })()', 120, 'the level after the reload');
  const before = first.at(-1);
  check(before?.result === 'won' && after.level === before.level + 1,
    `after a win, a reload continues at the next stage (${JSON.stringify(before)} -> ${JSON.stringify(after)})`);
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
  // Chromium and its helpers write the profile until they have exited; remove the folder only
  // after the whole group is gone.
  await endGroup(browser);
  server.close();
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (e) {
    console.error(`could not remove the browser profile ${profile}: ${e.message}`);
  }
}
if (failures.length) { console.error(`scripts/web.sh test: ${failures.length} failed`); process.exit(1); }
console.log('scripts/web.sh test: all passed');
