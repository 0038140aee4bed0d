// Drives the real browser extension in headless Firefox against the running window,
// which answers through quillet-proxy. Everything runs on this machine: the login
// pages come from a server on 127.0.0.1, the window from the display the caller set
// up. The window's questions are answered with xdotool, as a person would answer them.
//
// Environment (set by browser_extension.sh): QUILLET_EXE, QUILLET_CLI, HOME,
// XDG_CONFIG_HOME, XDG_RUNTIME_DIR, QUILLET_SETTINGS_DIR, DISPLAY, WORK, FORMAT2_READER.

import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { setTimeout as sleep } from 'node:timers/promises';
import puppeteer from 'puppeteer-core';

const EXTENSION_ID = 'keepassxc-browser@keepassxc.org';
const EXTENSION_UUID = '3f1c5e2a-8d4b-4c6e-9a7f-2b5d8e1c4a90';
const EXTENSION_DIR = '/usr/share/webext/keepassxc-browser';
const { QUILLET_EXE, QUILLET_CLI, WORK, FORMAT2_READER } = process.env;
const DB = `${WORK}/vault.psw`;
const DB_PASSWORD = 'Open-Sesame-42';

const step = (text) => console.log(`-- ${text}`);
function fail(text) {
  throw new Error(text);
}

function cli(args, input) {
  return execFileSync(QUILLET_CLI, ['--password-stdin', ...args], { input, encoding: 'utf8', timeout: 20000 });
}

function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8', timeout: 60000 }).trim();
}

// Waits for the window's question titled `title` and answers it with `keys`
// (typed text first, when given).
function answerQuestion(title, keys, text) {
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', `^${title}$`).split('\n')[0];
  xdotool('windowfocus', '--sync', id);
  if (text) {
    xdotool('key', 'ctrl+a');
    xdotool('type', '--delay', '40', text);
  }
  xdotool('key', '--delay', '100', ...keys);
}

function questionOpen(title) {
  try {
    return xdotool('search', '--onlyvisible', '--name', `^${title}$`) !== '';
  } catch {
    return false;
  }
}

async function fieldValues(page) {
  return page.evaluate(() => [document.querySelector('#user').value, document.querySelector('#pass').value]);
}

async function waitForFill(page, expected, ms) {
  const end = Date.now() + ms;
  let got;
  while (Date.now() < end) {
    got = await fieldValues(page);
    if (got[0] === expected[0] && got[1] === expected[1]) return got;
    await sleep(250);
  }
  return got;
}

const loginPage = `<!doctype html><html><head><meta charset="utf-8"><title>Sign in</title></head>
<body><form id="f" action="/done" method="post">
<input id="user" name="user" type="text" autocomplete="username">
<input id="pass" name="pass" type="password" autocomplete="current-password">
<button id="go" type="submit">Sign in</button></form></body></html>`;

const server = createServer((req, res) => {
  res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
  res.end(loginPage);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const port = server.address().port;
const site = `http://127.0.0.1:${port}`;

let window;
let browser;
try {
  step('a database with one account for the test site and one for another site');
  cli(['new', DB], `${DB_PASSWORD}\n`);
  cli(['add-category', DB, 'web'], `${DB_PASSWORD}\n`);
  cli(['add-account', DB, 'web', 'test site', '--user', 'alice', '--url', `${site}/`, '--ask-password'],
      `${DB_PASSWORD}\nS3cret-alice\n`);
  cli(['add-account', DB, 'web', 'elsewhere', '--user', 'mallory', '--url', 'https://example.org/', '--ask-password'],
      `${DB_PASSWORD}\nNot-for-this-site\n`);

  step('the window with the database open, then the integration switched on with quillet-cli');
  window = spawn(QUILLET_EXE, [DB], { stdio: ['ignore', 'inherit', 'inherit'] });
  answerQuestion('请输入文件“vault.psw”的密码', ['Return'], DB_PASSWORD);
  // The running window starts listening when it sees the switch: no restart.
  console.log(cli(['browser', 'enable']));

  step('Firefox with the extension');
  browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    args: ['--remote-allow-system-access'],
    extraPrefsFirefox: {
      'extensions.webextensions.uuids': JSON.stringify({ [EXTENSION_ID]: EXTENSION_UUID }),
      'network.proxy.type': 0,
      'app.update.enabled': false,
      'browser.shell.checkDefaultBrowser': false,
    },
    env: process.env,
    protocolTimeout: 60000,
  });
  await browser.installExtension(EXTENSION_DIR);
  const popup = await browser.newPage();
  // The popup's load event never fires: go on after a short wait.
  await popup.goto(`moz-extension://${EXTENSION_UUID}/popups/popup.html`, { timeout: 3000 }).catch(() => {});
  await sleep(2000);
  const send = (action, args) =>
    popup.evaluate((a, b) => browser.runtime.sendMessage({ action: a, args: b }), action, args);
  // A single account fills its page without a click; the extension's own options page
  // stores its settings this way.
  await popup.evaluate(async () => {
    const settings = await browser.runtime.sendMessage({ action: 'load_settings' });
    settings.autoFillSingleEntry = true;
    settings.checkUpdateKeePassXC = 0;
    await browser.storage.local.set({ settings });
    await browser.runtime.sendMessage({ action: 'load_settings' });
  });

  step('Connect in the popup: the window asks, the test names the connection');
  // The extension gives the host half a second to answer its key exchange: on a busy
  // machine a first try may miss. Its status answer to the reconnect fails while no
  // connection is kept yet; the reconnect itself is done.
  for (let attempt = 1; ; ++attempt) {
    await send('reconnect').catch(() => {});
    const reached = await send('get_status', [false, false]).catch(() => null);
    if (reached && reached.keePassXCAvailable && !reached.databaseClosed) break;
    if (attempt === 20) fail(`the extension does not reach the window: ${JSON.stringify(reached)}`);
    await sleep(1000);
  }
  const associated = send('associate');
  answerQuestion('连接浏览器', ['Return'], 'e2e firefox');
  await associated;
  const status = await send('get_status', [false, false]);
  if (!status.associated || status.identifier !== 'e2e firefox') fail(`not connected: ${JSON.stringify(status)}`);

  step('the login page on 127.0.0.1 is filled after the site question');
  const page = await browser.newPage();
  await page.goto(`${site}/login`);
  answerQuestion('网站请求密码', ['alt+a']);
  const filled = await waitForFill(page, ['alice', 'S3cret-alice'], 15000);
  if (filled[0] !== 'alice' || filled[1] !== 'S3cret-alice') fail(`the page was not filled: ${JSON.stringify(filled)}`);

  step('a page on another host gets nothing and asks nothing');
  const other = await browser.newPage();
  await other.goto(`http://localhost:${port}/login`);
  await sleep(3000);
  const empty = await fieldValues(other);
  if (empty[0] !== '' || empty[1] !== '') fail(`another host got ${JSON.stringify(empty)}`);
  if (questionOpen('网站请求密码')) fail('another host made the window ask');
  await other.close();

  step('a new login from the browser goes through set-login into the file');
  const saved = send('add_credentials', ['bob', 'N3w-pass-bob', `${site}/signup`]);
  answerQuestion('保存浏览器中的登录', ['alt+s']);
  const result = await saved;
  if (result !== 'created') fail(`set-login answered ${JSON.stringify(result)}`);
  const shown = cli(['show', DB, '浏览器', '127.0.0.1', '--show-password'], `${DB_PASSWORD}\n`);
  if (!shown.includes('bob') || !shown.includes('N3w-pass-bob')) fail(`the new login is not in the file:\n${shown}`);

  step('the connection and the site answer are kept inside the database file');
  const read = JSON.parse(execFileSync('/usr/bin/python3', [FORMAT2_READER, DB],
    { input: `${DB_PASSWORD}\n`, encoding: 'utf8', timeout: 60000 }));
  const names = read.database.browsers.map((b) => b.name);
  if (!names.includes('e2e firefox')) fail(`the file keeps no connection: ${JSON.stringify(read.database)}`);
  if (!read.database.sites.some((s) => s.site === `http://127.0.0.1:${port}` && s.allow))
    fail(`the file keeps no answer for the site: ${JSON.stringify(read.database.sites)}`);

  step('a locked database gives nothing');
  await send('lock_database');
  await sleep(1000);
  const locked = await browser.newPage();
  await locked.goto(`${site}/login`);
  await sleep(3000);
  const none = await fieldValues(locked);
  if (none[0] !== '' || none[1] !== '') fail(`the locked database gave ${JSON.stringify(none)}`);
  const lockedStatus = await send('get_status', [false, false]);
  if (!lockedStatus.databaseClosed) fail(`the extension does not see the lock: ${JSON.stringify(lockedStatus)}`);
  console.log('PASS: filled, refused elsewhere, saved through set-login, nothing while locked');
} finally {
  if (browser) await browser.close().catch(() => {});
  if (window) window.kill();
  server.close();
}
