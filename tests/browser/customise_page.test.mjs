// The customise page of `nkhost serve --edit` in headless Chromium: what it draws from the
// samples, each edit's way to the files, and the refusal of an edit on a stale view.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {chmodSync, copyFileSync, existsSync, mkdtempSync, rmSync, symlinkSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {createInterface} from 'node:readline';
import {after, before, test} from 'node:test';
import {chromium} from 'playwright-core';

const nkhostProgram = process.env.NKHOST;
const sampleDir = process.env.NKHOST_SAMPLE_DIR;
const screenshotPath = process.env.NK_SCREENSHOT;
const chromiumProgram = process.env.CHROMIUM || '/usr/bin/chromium';
const kPageLoaded = 'body.loaded';

const work = mkdtempSync(join(tmpdir(), 'nk-browser-'));
const station = join(work, 'station.xml');
const user = join(work, 'user.xml');
const files = ['--station', station, '--user', user];

let browser;
let server;
let page;
const pageProblems = [];

function nkhost(...args) { return execFileSync(nkhostProgram, args, {encoding: 'utf8'}); }

// What the library answers from the files on disk now, through a second process.
function onDisk(what, member) {
    return JSON.parse(nkhost(...files, 'show', what, '--json'))[member];
}

// Starts `nkhost ... serve ARGS` and gives the server with the URL from its one line.
async function startServer(args) {
    const child = spawn(nkhostProgram, args, {stdio: ['ignore', 'pipe', 'inherit']});
    const lines = createInterface({input: child.stdout});
    const line = await new Promise((resolve, reject) => {
        lines.once('line', resolve);
        child.once('exit', (code) => reject(new Error(`nkhost serve ended with ${code}`)));
    });
    const match =
        /^Serving the configuration at (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}) \(Ctrl-C ends\)$/
            .exec(line);
    assert.ok(match, `unexpected first line: ${line}`);
    return {child, url: match[1]};
}

// Ends the server as Ctrl-C does (or with SIGTERM); it ends cleanly.
async function stopServer(started, signal = 'SIGINT') {
    const ended = new Promise((resolve) => started.child.once('exit', (code) => resolve(code)));
    started.child.kill(signal);
    assert.equal(await ended, 0);
}

// Each page's requests not yet answered.
const openRequests = new Map();

function countRequests(opened) {
    openRequests.set(opened, 0);
    const count = (by) => () => openRequests.set(opened, openRequests.get(opened) + by);
    opened.on('request', count(1));
    opened.on('requestfinished', count(-1));
    opened.on('requestfailed', count(-1));
}

// The page's clock runs on in real time, and with it the poll. Stopping it keeps the poll from
// fetching anything until the test moves the clock; a poll already under way is waited for.
async function stopPolling() {
    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1);
    // Events come in order: a request the page sent before this is counted once it returns.
    await page.evaluate(() => 0);
    while (openRequests.get(page) > 0) await new Promise((resolve) => setTimeout(resolve, 10));
}

async function openPage(url) {
    const context = await browser.newContext({viewport: {width: 1300, height: 760}});
    const opened = await context.newPage();
    countRequests(opened);
    opened.on('pageerror', (error) => pageProblems.push(error.message));
    opened.on('console', (message) => {
        if (/Content Security Policy|Refused to/.test(message.text()))
            pageProblems.push(message.text());
    });
    // The page polls on its own timer, whose clock a test can stop and move itself.
    await opened.clock.install();
    await opened.goto(url);
    await opened.waitForSelector(kPageLoaded);
    return opened;
}

function texts(selector) { return page.locator(selector).allTextContents(); }

async function selectTab(name) { await page.getByRole('tab', {name}).click(); }

// Runs an edit through the page; gives the server's answer once the page has drawn it.
async function edited(path, action) {
    const answered = Number((await page.getAttribute('body', 'data-answered')) ?? 0);
    const answer = page.waitForResponse((response) => response.url().endsWith(path));
    await action();
    await page.waitForFunction(
        (before) => Number(document.body.dataset.answered) > before, answered);
    return answer;
}

before(async () => {
    copyFileSync(join(sampleDir, 'station.xml'), station);
    copyFileSync(join(sampleDir, 'user.xml'), user);
    // The help files are looked for beside the station file.
    symlinkSync(join(sampleDir, 'help'), join(work, 'help'));
    // Chromium's sandbox refuses to run as root, as CI does.
    browser = await chromium.launch({executablePath: chromiumProgram, args: ['--no-sandbox']});
    server = await startServer([...files, 'serve', '--edit']);
    page = await openPage(server.url);
});

after(async () => {
    try {
        if (browser) await browser.close();
        if (server) await stopServer(server);
    } finally {
        rmSync(work, {recursive: true, force: true});
    }
});

test(
    'the categories are drawn with their actions and short texts, and can be searched',
    async () => {
        const shown = onDisk('categories', 'categories');
        assert.deepEqual(
            await texts('#categories .category-name'), shown.map((category) => category.name));
        await page.locator('#categories li', {hasText: /^Edit\d+$/}).click();
        assert.deepEqual(
            await texts('#actions .name'),
            shown.find((category) => category.name === 'Edit').actions);
        assert.equal(
            await page.locator('#actions tr[data-action=EditCopy] td').nth(1).textContent(),
            'Copy');

        // An action matches by its name or short text; a category by its name, with all its
        // actions.
        const searches = [
            ['zoom', ['View'], ['ViewZoomAll', 'ViewZoomIn', 'ViewZoomOut', 'ViewZoomWindow']],
            ['everything', ['View'], ['ViewZoomAll']],
            ['administration', ['Administration'], ['AdminLicences', 'AdminUsers']],
        ];
        for (const [query, categories, actions] of searches) {
            await page.fill('#search', query);
            assert.deepEqual(await texts('#categories .category-name'), categories, query);
            assert.deepEqual(await texts('#actions .name'), actions, query);
        }
        await page.fill('#search', '');
        await page.locator('#categories li', {hasText: /^Edit\d+$/}).click();
        // The list box moves its selection with the arrow keys, as a dialog's does.
        const selected = () => texts('#categories [aria-selected=true] .category-name');
        await page.keyboard.press('ArrowDown');
        assert.deepEqual(await selected(), ['Extensions']);
        assert.equal(await page.textContent('#actions-title'), 'Actions of Extensions');
        await page.keyboard.press('ArrowUp');
        assert.deepEqual(await selected(), ['Edit']);
        if (screenshotPath) await page.screenshot({path: screenshotPath});
    });

test('the toolbars are strips in title order with name, module and ids', async () => {
    const toolbars = onDisk('toolbars', 'toolbars');
    assert.deepEqual(await texts('.toolbar-title'), toolbars.map((toolbar) => toolbar.title));
    assert.deepEqual(
        await page.locator('.toolbar-strip[data-name=AnalysisBar] > *').allTextContents(),
        ['Analysis', 'AnalysisBar', 'Analysis', '40140', '40240']);
});

test('the custom buttons the host added are shown with tooltip, action and id', async () => {
    const buttons = page.locator('#custom-buttons .tool-button');
    assert.deepEqual(await buttons.allTextContents(), ['IFC', 'Check', 'Short report']);
    assert.equal(await buttons.first().getAttribute('title'), 'Export the model as IFC 4');
    assert.deepEqual(
        await page.locator('#custom-table tbody tr').nth(1).locator('td').allTextContents(),
        ['Check', 'Run the model check macro', 'MacrosRun /Macro:CheckModel', '48002']);
});

test('the menus, the hide rules with their verdicts and the help files are drawn', async () => {
    await selectTab('Menus');
    assert.deepEqual(
        await page.locator('#menus tbody tr').first().locator('td').allTextContents(),
        ['AnalysisMenu', '132', 'Analysis']);
    const rule = page.locator('#hidden tbody tr', {hasText: 'ViewZoomIn'});
    assert.deepEqual(
        await rule.locator('td').allTextContents(),
        ['ViewZoomIn', 'NkIsViewOpenCondition', 'hidden']);
    await selectTab('Help');
    assert.deepEqual(
        await page.locator('#help-files tbody tr').first().locator('td').allTextContents(),
        ['context', 'help/EngDesk.chm', 'found']);
});

// Each item of the File menu: its text as drawn and its underlined mnemonic.
async function fileMenu(selector = '#file-menu .menu-item') {
    const items = page.locator(selector);
    const out = [];
    for (let i = 0; i < (await items.count()); ++i) {
        const label = items.nth(i).locator('.label');
        out.push(
            [await label.textContent(), (await label.locator('u').allTextContents()).join('')]);
    }
    return out;
}

test('the File menu holds the recent block with underlined numbers', async () => {
    await selectTab('File menu');
    assert.deepEqual(await fileMenu(), [
        ['New Project', 'N'], ['Open Project...', 'O'], ['Save Project', 'S'],
        ['Close Project', 'C'], ['1 RhineBridge.prj', '1'], ['2 HarbourTunnel.prj', '2'],
        ['3 DepotHall.prj', '3'], ['4 Footbridge.prj', '4'], ['5 CarParkNorth.prj', '5'],
        ['Exit', 'x']
    ]);
    assert.equal(await page.locator('#file-menu .menu-item.recent').count(), 5);
    assert.equal(await page.locator('#file-menu .separator').count(), 2);
});

function categoryOnDisk(name) {
    return onDisk('categories', 'categories').find((category) => category.name === name);
}

test('an action moved to another category is saved to the station file', async () => {
    await selectTab('Commands');
    assert.equal(await page.textContent('#mode'), 'Changes are saved');
    await page.locator('#categories li', {hasText: /^Edit\d+$/}).click();
    const select = '#actions tr[data-action=EditUndo] select';
    const move = () => page.selectOption(select, {label: 'Customisation'});

    // A station file without write permission refuses the save; the action stays where it is.
    chmodSync(station, 0o444);
    try {
        assert.notEqual((await edited('/api/category', move)).status(), 200);
    } finally {
        chmodSync(station, 0o644);
    }
    assert.ok(await page.isVisible('#error'));
    assert.equal(await page.locator(`${select} option:checked`).textContent(), 'Edit');
    assert.deepEqual(categoryOnDisk('Customisation').actions, []);

    assert.equal((await edited('/api/category', move)).status(), 200);
    assert.ok(await page.isHidden('#error'));
    assert.equal(await page.locator('#actions tr[data-action=EditUndo]').count(), 0);
    assert.deepEqual(categoryOnDisk('Customisation').actions, ['EditUndo']);
    assert.ok(existsSync(`${station}.bak`), 'the station file keeps its backup');
});

function usedAction(id) {
    return onDisk('used-actions', 'usedActions').find((used) => used.id === id);
}

test('a used id\'s action is set, changed and removed in the station file', async () => {
    await selectTab('Used actions');
    await page.fill('#used-id', '40999');
    await page.fill('#used-action', 'ViewZoomAll /Step:3');
    await edited('/api/used-action', () => page.click('#used-form button[type=submit]'));
    assert.equal(usedAction(40999).action, 'ViewZoomAll /Step:3');

    const row = page.locator('#used tr[data-id="32791"]');
    await row.locator('input').fill('ViewZoomIn /Step:3');
    await edited('/api/used-action', () => row.getByRole('button', {name: 'Set'}).click());
    assert.equal(usedAction(32791).action, 'ViewZoomIn /Step:3');

    await edited(
        '/api/used-action',
        () => page.locator('#used tr[data-id="32790"]')
                  .getByRole('button', {name: 'Remove'})
                  .click());
    assert.equal(usedAction(32790), undefined);
    assert.equal(await page.locator('#used tr[data-id="32790"]').count(), 0);
});

function recentOnDisk() { return onDisk('recent', 'recentProjects').projects; }

async function openProject(path, pages) {
    await page.fill('#project-path', path);
    await page.fill('#project-pages', pages.join('\n'));
    return edited('/api/project', () => page.click('#project-form button[type=submit]'));
}

test('a project is opened with its pages, its "&" and markup drawn as typed', async () => {
    const path = '/srv/A&B/Sand&Gravel<img src=x>.prj';
    await selectTab('File menu');
    await openProject(path, ['Model', 'Loads']);
    assert.deepEqual(recentOnDisk()[0], {path, pages: ['Model', 'Loads']});
    assert.deepEqual(
        (await fileMenu('#file-menu .recent'))[0], ['1 Sand&Gravel<img src=x>.prj', '1']);
    assert.equal(await page.locator('#recent td.path').first().textContent(), path);
    assert.equal(await page.locator('#panel-file img').count(), 0);

    // A recent project's pages are edited in the same form, which opens it again; a page is a
    // line without its blanks.
    await page.locator('#recent tr', {hasText: 'HarbourTunnel'})
        .getByRole('button', {name: 'Pages…'})
        .click();
    assert.equal(await page.inputValue('#project-pages'), 'Overview');
    await page.locator('#project-pages').press('End');
    await page.locator('#project-pages').pressSequentially('\n  Sections \n');
    await edited('/api/project', () => page.click('#project-form button[type=submit]'));
    assert.deepEqual(recentOnDisk()[0], {
        path: '/home/anna/projects/Harbour Tunnel/HarbourTunnel.prj',
        pages: ['Overview', 'Sections'],
    });
});

test('a refused edit shows the server\'s sentence', async () => {
    const answer = await openProject('/srv/cost$.prj', []);
    assert.equal(answer.status(), 400);
    assert.equal(await page.textContent('#error-text'), (await answer.json()).error);
    assert.ok(await page.isVisible('#error'));
    assert.ok(!recentOnDisk().some((project) => project.path === '/srv/cost$.prj'));
    await page.click('#error-close');
});

test('one recent project is removed, then the list is cleared', async () => {
    await edited(
        '/api/recent/remove',
        () => page.locator('#recent tr', {hasText: 'Footbridge'})
                  .getByRole('button', {name: 'Remove'})
                  .click());
    assert.ok(!recentOnDisk().some((project) => project.path.endsWith('Footbridge.prj')));
    assert.equal(recentOnDisk().length, 5);

    await edited('/api/recent/clear', () => page.click('#recent-clear'));
    assert.deepEqual(recentOnDisk(), []);
    assert.ok(await page.isVisible('#recent-empty'));
    // The host's placeholder stands in the block, greyed.
    assert.deepEqual(await fileMenu('#file-menu .recent'), [['Recent Projects', '']]);
    assert.ok(await page.locator('#file-menu .recent')
                  .evaluate((item) => item.classList.contains('placeholder')));
});

test(
    'an edit on a view another process changed since is refused, and the page reloads',
    async () => {
        await stopPolling();
        nkhost(...files, 'recent', 'open', '/srv/other/Other.prj');
        const answer = await openProject('/srv/page/Page.prj', []);
        assert.equal(answer.status(), 409);
        assert.match(await page.textContent('#error-text'), /was changed by another program/);
        assert.deepEqual(recentOnDisk(), [{path: '/srv/other/Other.prj', pages: []}]);

        await page.clock.runFor(2000);
        await page.waitForSelector('#banner:not([hidden])');
        assert.equal(
            await page.textContent('#banner-text'),
            'The files changed on disk; the page shows them as they are now.');
        assert.deepEqual(await texts('#recent .path'), ['/srv/other/Other.prj']);
        assert.ok(await page.isVisible('#recent') && await page.isHidden('#recent-empty'));

        await openProject('/srv/page/Page.prj', []);
        assert.deepEqual(
            recentOnDisk().map((project) => project.path),
            ['/srv/page/Page.prj', '/srv/other/Other.prj']);
        await page.clock.resume();
    });

// The tabs whose edits the page offers, with how it names its mode.
test('the page offers only the edits that can be saved', async () => {
    const cases = [
        {args: [...files, 'serve'], mode: 'Read only: started without --edit', editable: []},
        {
            args: ['serve', '--edit'],
            mode: 'Read only: the bundled samples are never written',
            editable: [],
        },
        {
            args: ['--station', station, '--user', join(sampleDir, 'user.xml'), 'serve', '--edit'],
            mode: 'Changes are saved to the station file only',
            editable: ['Commands', 'Used actions'],
        },
    ];
    for (const {args, mode, editable} of cases) {
        const started = await startServer(args);
        let other = null;
        try {
            other = await openPage(started.url);
            assert.equal(await other.textContent('#mode'), mode);
            for (const tab of ['Commands', 'Used actions', 'File menu']) {
                await other.getByRole('tab', {name: tab}).click();
                const controls = other.locator(
                    'main select, main input[type=text], main textarea, main button:not([role=tab])');
                const offered = (await controls.filter({visible: true}).count()) > 0;
                assert.equal(offered, editable.includes(tab), `${mode}: ${tab}`);
            }
        } finally {
            if (other) await other.context().close();
            await stopServer(started, 'SIGTERM');
        }
    }
});

test('the page ran without a script error or a refused resource', () => {
    assert.deepEqual(pageProblems, []);
});
