// The guide page in a real browser: Debian's Chromium, headless, driven through its DevTools
// protocol. The page is scrolled sideways and down; the header, the names and the time scale stay
// in view. What is cut shows an ellipsis, and a row's end of guide shows as such.
//   GUIDE_PAGE=FILE node --test guide_page.test.js      (CHROMIUM: the browser, /usr/bin/chromium)
'use strict';
const { before, after, test } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const page_file = process.env.GUIDE_PAGE;
let browser;
let profile;

// Chromium cannot sandbox itself as root; a user keeps the sandbox.
function launch_args() {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  return args;
}

before(async () => {
  assert.ok(page_file && fs.existsSync(page_file), 'GUIDE_PAGE names the page to load');
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'guide-chromium-'));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: launch_args(),
  });
});

after(async () => {
  if (browser)
    await browser.close();
  if (profile)
    fs.rmSync(profile, { recursive: true, force: true });
});

// The page at this width, with every console message, page error and request outside the file.
async function open(width, height) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn')
      problems.push(`console ${message.type()}: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().startsWith('file:'))
      return request.continue();
    problems.push(`request: ${request.url()}`);
    return request.abort();
  });
  await page.setViewport({ width, height });
  await page.goto('file://' + path.resolve(page_file), { waitUntil: 'load' });
  return { page, problems };
}

// What is drawn at each point: the class of the element there and of its ancestors.
async function seen(page, points) {
  return page.evaluate((points) => points.map(([x, y]) => {
    const classes = [];
    for (let e = document.elementFromPoint(x, y); e; e = e.parentElement)
      classes.push(e.className);
    return classes.join(' < ');
  }), points);
}

async function scroll(page, x, y) {
  await page.evaluate((x, y) => window.scrollTo(x, y), x, y);
  return page.evaluate(() => [window.scrollX, window.scrollY]);
}

// Whether the element at a point lies within one that the selector matches.
async function within(page, x, y, selector) {
  return page.evaluate((x, y, selector) => {
    const e = document.elementFromPoint(x, y);
    return Boolean(e && e.closest(selector));
  }, x, y, selector);
}

// The guide's shape: the name column's width, the track's, the rows.
async function shape(page) {
  return page.evaluate(() => {
    const names = document.querySelectorAll('.name');
    const corner = document.querySelector('.corner');
    return {
      name_width: corner.getBoundingClientRect().width,
      corner: { text: corner.innerText, cut: corner.scrollWidth > corner.clientWidth ||
                                              corner.scrollHeight > corner.clientHeight },
      track_width: document.querySelector('.scale').getBoundingClientRect().width,
      rows: names.length,
      radio_rows: document.querySelectorAll('.name.radio').length,
      scripts: document.scripts.length,
      days: [...document.querySelectorAll('.day b')].map((b) => b.textContent),
      hours: [...document.querySelectorAll('.hour')].map((h) => h.textContent),
      scale: document.querySelector('.scale').textContent,
      about: document.querySelector('header').textContent,
    };
  });
}

for (const [width, height] of [[1280, 800], [400, 760]]) {
  test(`${width} px wide: names and scale stay in view, scrolled sideways and down`, async () => {
    const { page, problems } = await open(width, height);
    const s = await shape(page);
    assert.ok(s.rows >= 100, `many channels: ${s.rows}`);
    assert.ok(s.radio_rows > 0 && s.radio_rows < s.rows, 'TV and radio rows');
    assert.ok(s.track_width >= 2 * 24 * 200, `two days across: ${s.track_width} px`);
    assert.strictEqual(s.scripts, 0);
    if (width <= 400)
      assert.ok(s.name_width <= width * 0.3, `the names leave room: ${s.name_width} px of ${width}`);
    // The corner names the zone whole, however narrow the names.
    assert.match(s.corner.text, /^times in\n\S+$/, 'the zone in the corner');
    assert.ok(!s.corner.cut, `the corner holds "${s.corner.text}" whole`);

    // Sideways alone, the header stays in view above the guide.
    const [sideways] = await scroll(page, 3000, 0);
    assert.ok(sideways > 2000, `scrolled sideways: ${sideways}`);
    const about = await page.evaluate(() => {
      const r = document.querySelector('.about').getBoundingClientRect();
      return { left: r.left, top: r.top, height: r.height };
    });
    assert.ok(await within(page, 20, 15, 'header h1'), 'the heading, scrolled sideways');
    assert.ok(await within(page, about.left + 5, about.top + about.height / 2, 'header .about'),
              'the span and zone, scrolled sideways');

    // Sideways to the noon of the second day: a day's date slides out as its day ends, so a
    // point just before a midnight would show none.
    const noon = await page.evaluate(() => {
      const day = document.querySelectorAll('.day')[1];
      return day.offsetLeft + day.offsetWidth / 2;
    });
    const [x, y] = await scroll(page, noon, 4000);
    assert.ok(x > 1000 && y > 1000, `scrolled both ways: ${x}, ${y}`);
    const [corner, scale, name, programme] = await seen(page, [
      [5, 5], [s.name_width + 40, 5], [5, height / 2], [s.name_width + 40, height / 2]]);
    assert.match(corner, /^corner/, 'the corner above the names');
    assert.match(scale, /(^| < )scale( |$)/, `the time scale at the top: ${scale}`);
    assert.match(name, /(^| < )name( |$)/, `a channel's name at the left: ${name}`);
    assert.match(programme, /(^| < )(p|track)( |$)/, `a channel's row beside it: ${programme}`);
    // The day in view names its date at the left of the scale.
    const date = await page.evaluate((left) => {
      for (const b of document.querySelectorAll('.day b')) {
        const r = b.getBoundingClientRect();
        if (r.left >= left - 1 && r.left < left + 20 && r.top >= 0 && r.top < 30)
          return b.textContent;
      }
      return null;
    }, s.name_width);
    assert.match(date || '', /^\w{3} +\d{1,2} \w{3}$/, 'the date of the day in view');

    // Scrolled to the very end, the names are still there.
    await scroll(page, 1e7, 1e7);
    const [last_name] = await seen(page, [[5, height - 20]]);
    assert.match(last_name, /(^| < )name( |$)/, `a name at the end: ${last_name}`);
    assert.deepStrictEqual(problems, []);
    await page.close();
  });
}

test('dates at the start and once at each midnight, and the time zone named', async () => {
  const { page, problems } = await open(1280, 800);
  const s = await shape(page);
  assert.ok(s.days.length >= 3, `the days of a two-day span: ${s.days}`);
  for (const hour of s.hours)
    assert.match(hour, /^\d\d:\d\d$/, 'an hour shows its clock alone');
  assert.strictEqual(s.hours.filter((h) => h === '00:00').length, s.days.length - 1,
                     `${s.hours} for ${s.days}`);
  for (const day of s.days)
    assert.strictEqual(s.scale.split(day).length - 1, 1, `${day} once in the scale: ${s.scale}`);
  assert.match(s.about, /times in (UTC|\S+ \(UTC[+-]\d\d:\d\d\))/);
  assert.match(s.about, /TV channel/);
  assert.match(s.about, /radio channel/);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('a time cut in a narrow box ends in an ellipsis', async () => {
  const { page, problems } = await open(1280, 800);
  // Boxes whose times need more than the room inside them: the text's own width, from a range.
  const cut = await page.evaluate(() => [...document.querySelectorAll('.p span')]
    .filter((span) => {
      const range = document.createRange();
      range.selectNodeContents(span);
      const box = span.parentElement;
      return range.getBoundingClientRect().width > box.clientWidth - 8;
    })
    .map((span) => {
      const style = getComputedStyle(span);
      return { text: span.textContent, width: span.clientWidth, display: style.display,
               overflow: style.overflowX, ellipsis: style.textOverflow };
    }));
  assert.ok(cut.length > 10, `the fake guide has boxes too narrow for their times: ${cut.length}`);
  for (const c of cut)
    assert.deepStrictEqual([c.display, c.overflow, c.ellipsis], ['block', 'hidden', 'ellipsis'],
                           `${c.text} in ${c.width} px`);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('a row is hatched from where its guide ends to the end of the span', async () => {
  const { page, problems } = await open(1280, 800);
  const rows = await page.evaluate(() => [...document.querySelectorAll('.track')].map((track) => {
    const right = track.getBoundingClientRect().right;
    const boxes = [...track.querySelectorAll('.p')].map((p) => p.getBoundingClientRect().right);
    const end = track.querySelector('.end');
    const r = end && end.getBoundingClientRect();
    return {
      name: track.previousElementSibling.textContent, right,
      guide_end: boxes.length ? Math.max(...boxes) : track.getBoundingClientRect().left,
      end: r && { left: r.left, right: r.right, background: getComputedStyle(end).backgroundImage },
    };
  }));
  const ended = rows.filter((row) => row.guide_end < row.right - 2);
  assert.ok(ended.length > 0, 'the fake guide has rows that end before the span');
  for (const row of ended) {
    assert.ok(row.end, `${row.name} ends at ${row.guide_end} of ${row.right} px`);
    assert.ok(Math.abs(row.end.left - row.guide_end) <= 2 && Math.abs(row.end.right - row.right) <= 1,
              `${row.name}: hatched ${row.end.left}–${row.end.right}, guide to ${row.guide_end}`);
    assert.match(row.end.background, /gradient/, `${row.name} hatched`);
  }
  for (const row of rows.filter((row) => row.guide_end >= row.right - 2))
    assert.strictEqual(row.end, null, `${row.name} runs to the end`);
  // Scrolled to the end of a row that ended early, the hatching is what shows there.
  const first = rows.indexOf(ended[0]);
  const spot = await page.evaluate((first) => {
    const end = document.querySelectorAll('.track')[first].querySelector('.end');
    end.scrollIntoView({ block: 'center', inline: 'end' });
    const r = end.getBoundingClientRect();
    return [Math.min(r.right, window.innerWidth) - 10, r.top + r.height / 2];
  }, first);
  assert.ok(await within(page, spot[0], spot[1], '.end'), `${ended[0].name}, at its end`);
  assert.deepStrictEqual(problems, []);
  await page.close();
});

test('every programme tells its title and times on hover, the shortest too', async () => {
  const { page, problems } = await open(1280, 800);
  const boxes = await page.evaluate(() => [...document.querySelectorAll('.p')].map((p, i) => ({
    i,
    title: p.getAttribute('title'),
    text: p.querySelector('b').textContent,
    width: p.getBoundingClientRect().width,
  })));
  assert.ok(boxes.length > 1000, `${boxes.length} programmes`);
  for (const box of boxes) {
    assert.ok(box.title.startsWith(box.text + '\n'), `title of ${box.text}: ${box.title}`);
    assert.match(box.title, /\n\w{3} +\d{1,2} \w{3} \d\d:\d\d–/, box.title);
    assert.ok(box.width >= 5, `${box.text} is ${box.width} px wide`);
  }
  // The narrowest box that starts in view, hovered, grows to show its whole title.
  const narrow = boxes.filter((b) => b.width < 40).sort((a, b) => a.width - b.width)[0];
  assert.ok(narrow, 'the fake guide has short programmes');
  const handle = (await page.$$('.p'))[narrow.i];
  // Centred, so that neither the sticky names nor the sticky scale lie over it; then hovered
  // where it shows, since the next programme's box may cover the rest of a short one.
  await handle.evaluate((p) => p.scrollIntoView({ block: 'center', inline: 'center' }));
  const spot = await handle.evaluate((p) => {
    const r = p.getBoundingClientRect();
    for (let x = r.left + 1; x < r.right; ++x)
      if (p.contains(document.elementFromPoint(x, r.top + r.height / 2)))
        return [x, r.top + r.height / 2];
    return null;
  });
  assert.ok(spot, `${narrow.text} shows somewhere`);
  await page.mouse.move(spot[0], spot[1]);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
  const shown = await handle.evaluate((p) => {
    const b = p.querySelector('b');
    return { width: b.clientWidth, needed: b.scrollWidth };
  });
  assert.ok(shown.width >= shown.needed, `hovered, ${narrow.text} shows whole: ${JSON.stringify(shown)}`);
  assert.deepStrictEqual(problems, []);
  await page.close();
});
