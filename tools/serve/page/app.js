// The customise page: draws the host's configuration from /api/state and sends the edits.
// Every text comes from the settings files, so it goes into the page as text nodes only.
'use strict';

const kPollMs = 2000;
// The ids MFC gives the recent projects block of a File menu.
const kFirstRecentId = 0xE110;
const kLastRecentId = 0xE11F;
const kChangedOnDisk = 'The files changed on disk; the page shows them as they are now.';
const kUnreachable = 'The server cannot be reached; is nkhost serve still running?';

let state = null;
let selectedCategoryId = null;
// A poll that started before an edit must not draw what it fetched after the edit.
let epoch = 0;
let editing = false;
let answered = 0;
let polling = false;

function byId(id) { return document.getElementById(id); }

function el(tag, props = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(props)) {
        if (value === null || value === undefined || value === false) continue;
        if (name.startsWith('on'))
            node.addEventListener(name.slice(2), value);
        else
            node.setAttribute(name, value === true ? '' : String(value));
    }
    for (const child of children)
        if (child !== null && child !== undefined && child !== false) node.append(child);
    return node;
}

function fill(tableId, rows) { byId(tableId).tBodies[0].replaceChildren(...rows); }

function cell(value, className = null) { return el('td', {class: className}, String(value)); }

function row(...cells) { return el('tr', {}, ...cells); }

function button(label, onclick) { return el('button', {type: 'button', onclick}, label); }

function verdict(good, yes, no) {
    return el('td', {class: good ? 'verdict shown' : 'verdict hidden'}, good ? yes : no);
}

// "&1 Weir.prj": the character after "&" is the mnemonic, drawn underlined; "&&" is a plain "&".
function mnemonicLabel(label) {
    const out = el('span', {class: 'label'});
    const chars = Array.from(label);
    let plain = '';
    for (let i = 0; i < chars.length; ++i) {
        if (chars[i] !== '&') {
            plain += chars[i];
        } else if (chars[i + 1] === '&') {
            plain += '&';
            ++i;
        } else if (i + 1 < chars.length) {
            out.append(plain, el('u', {}, chars[++i]));
            plain = '';
        }
    }
    out.append(plain);
    return out;
}

// ---- talking to the server

async function answerOf(response) {
    let body = null;
    try {
        body = await response.json();
    } catch (notJson) {
        body = null;
    }
    if (response.ok && body !== null) return body;
    if (body !== null && typeof body.error === 'string') throw new Error(body.error);
    throw new Error(`The server answered ${response.status} ${response.statusText}.`);
}

async function fetchAnswer(path, init) {
    let response;
    try {
        response = await fetch(path, {cache: 'no-store', ...init});
    } catch (unreachable) {
        throw new Error(kUnreachable);
    }
    return answerOf(response);
}

async function edit(path, body) {
    ++epoch;
    editing = true;
    try {
        const answer = await fetchAnswer(path, {
            method: 'POST',
            headers: {'Content-Type': 'application/json', 'X-CSRF-Token': state.csrf},
            body: JSON.stringify(body),
        });
        hideMessage('error');
        show(answer.state);
        return true;
    } catch (refused) {
        showMessage('error', refused.message);
        return false;
    } finally {
        editing = false;
        // Says that the answer is drawn, for whoever drives the page.
        document.body.dataset.answered = String(++answered);
    }
}

function fingerprintsDiffer(version) {
    const user = state.files.user ? state.files.user.fingerprint : null;
    return version.station !== state.files.station.fingerprint || version.user !== user;
}

async function poll() {
    if (editing || polling || state === null) return;
    polling = true;
    const started = epoch;
    try {
        const version = await fetchAnswer('/api/version');
        if (started !== epoch || !fingerprintsDiffer(version)) return;
        const fresh = await fetchAnswer('/api/state');
        if (started !== epoch) return;
        show(fresh);
        showMessage('banner', kChangedOnDisk);
    } catch (failed) {
        showMessage('error', failed.message);
    } finally {
        polling = false;
    }
}

// ---- messages and tabs

function showMessage(kind, text) {
    byId(`${kind}-text`).textContent = text;
    byId(kind).hidden = false;
}

function hideMessage(kind) { byId(kind).hidden = true; }

function selectTab(tab) {
    for (const other of document.querySelectorAll('[role=tab]')) {
        const selected = other === tab;
        other.setAttribute('aria-selected', String(selected));
        byId(other.getAttribute('aria-controls')).hidden = !selected;
    }
}

// ---- categories and their actions

function shortText(action) { return state.shortTexts[action] || ''; }

function searchText() { return byId('search').value.trim().toLowerCase(); }

function holds(text, query) { return text.toLowerCase().includes(query); }

// A category whose name matches shows all its actions; otherwise those that match.
function actionsShown(category, query) {
    if (query === '' || holds(category.name, query)) return category.actions;
    return category.actions.filter(
        (action) => holds(action, query) || holds(shortText(action), query));
}

function categoriesShown(query) {
    return state.categories.filter(
        (category) => query === '' || actionsShown(category, query).length > 0 ||
            holds(category.name, query));
}

function drawCategories() {
    const query = searchText();
    const shown = categoriesShown(query);
    if (!shown.some((category) => category.id === selectedCategoryId))
        selectedCategoryId = shown.length > 0 ? shown[0].id : null;
    byId('categories').replaceChildren(...shown.map((category) => {
        const selected = category.id === selectedCategoryId;
        return el(
            'li', {
                role: 'option',
                'aria-selected': String(selected),
                'data-id': category.id,
                onclick: () => selectCategory(category.id),
            },
            el('span', {class: 'category-name'}, category.name),
            el('span', {class: 'count'}, String(actionsShown(category, query).length)));
    }));
    drawActions(shown.find((category) => category.id === selectedCategoryId), query);
}

function selectCategory(id) {
    selectedCategoryId = id;
    drawCategories();
}

function moveCategory(delta) {
    const items = Array.from(byId('categories').children);
    const at = items.findIndex((item) => item.getAttribute('aria-selected') === 'true');
    const next = items[Math.min(Math.max(at + delta, 0), items.length - 1)];
    if (next) selectCategory(Number(next.dataset.id));
}

function categorySelect(action, currentId) {
    const select = el('select', {'aria-label': `Category of ${action}`});
    for (const category of state.categories)
        select.append(
            el('option', {value: category.id, selected: category.id === currentId}, category.name));
    // A refused move leaves the action where the file has it.
    select.addEventListener('change', async () => {
        if (!(await edit('/api/category', {action, category: Number(select.value)})))
            select.value = String(currentId);
    });
    return select;
}

function drawActions(category, query) {
    byId('actions-title').textContent = category ? `Actions of ${category.name}` : 'Actions';
    const actions = category ? actionsShown(category, query) : [];
    fill('actions', actions.map((action) => {
        const tr =
            row(cell(action, 'name'), cell(shortText(action)),
                el('td', {class: 'station-edit'}, categorySelect(action, category.id)));
        tr.dataset.action = action;
        return tr;
    }));
    byId('actions-empty').hidden = actions.length > 0;
}

// ---- toolbars and the host's own buttons

const kToolbarColumns =
    [['Toolbar', null], ['Name', null], ['Module', null], ['Id', 'num'], ['Large id', 'num']];

function toolbarStrip(toolbar) {
    const caption =
        el('span', {class: 'toolbar-caption'}, el('span', {class: 'grip'}),
           el('span', {class: 'toolbar-title'}, toolbar.title));
    return el(
        'div', {class: 'toolbar-strip', 'data-name': toolbar.name}, caption,
        el('span', {class: 'name'}, toolbar.name), el('span', {}, toolbar.module),
        el('span', {class: 'num'}, String(toolbar.toolbarId)),
        el('span', {class: 'num'}, toolbar.largeId === 0 ? '–' : String(toolbar.largeId)));
}

function drawToolbars() {
    const head =
        el('div', {class: 'toolbar-head', 'aria-hidden': 'true'},
           ...kToolbarColumns.map(([name, kind]) => el('span', {class: kind}, name)));
    byId('toolbars').replaceChildren(head, ...state.toolbars.map(toolbarStrip));
}

function drawCustomButtons() {
    const buttons = state.customToolbarButtons;
    byId('custom-buttons')
        .replaceChildren(...buttons.map(
            (tool) => el('span', {class: 'tool-button', title: tool.tooltip}, tool.text)));
    fill(
        'custom-table',
        buttons.map(
            (tool) =>
                row(cell(tool.text), cell(tool.tooltip), cell(tool.action, 'name'),
                    cell(tool.id, 'num'))));
}

// ---- used actions

function usedActionCells(used) {
    if (!writable(state.files.station)) return [cell(used.action, 'name')];
    const input = el('input', {
        type: 'text',
        class: 'name',
        value: used.action,
        'aria-label': `Action of ${used.id}`,
    });
    const set = () => edit('/api/used-action', {id: used.id, action: input.value});
    input.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') set();
    });
    const remove = () => edit('/api/used-action', {id: used.id, action: null});
    return [
        el('td', {}, input),
        el('td', {class: 'row-edit'}, button('Set', set), button('Remove', remove)),
    ];
}

function usedRow(used) {
    const tr =
        row(cell(used.id, 'num'), ...usedActionCells(used), cell(used.name, 'name'),
            cell(used.shortText));
    tr.dataset.id = used.id;
    return tr;
}

function drawUsedActions() { fill('used', state.usedActions.map(usedRow)); }

async function setUsedAction(event) {
    event.preventDefault();
    const id = Number(byId('used-id').value);
    if (await edit('/api/used-action', {id, action: byId('used-action').value}))
        byId('used-form').reset();
}

// ---- menus and hide rules

function drawMenus() {
    fill(
        'menus',
        state.menus.map(
            (menu) => row(cell(menu.name, 'name'), cell(menu.id, 'num'), cell(menu.module))));
    fill(
        'hidden',
        state.hiddenMenuItems.map(
            (item) =>
                row(cell(item.key, 'name'), cell(item.action, 'name'),
                    verdict(item.shown, 'shown', 'hidden'))));
}

// ---- the File menu and the recent projects

// With no recent project the host's placeholder item stays, greyed as a menu shows it.
function menuItemClass(item) {
    if (item.id < kFirstRecentId || item.id > kLastRecentId) return 'menu-item';
    return state.recentProjects.projects.length > 0 ? 'menu-item recent' :
                                                      'menu-item recent placeholder';
}

function drawFileMenu() {
    byId('file-menu').replaceChildren(...state.fileMenu.map((item) => {
        if (item.separator) return el('li', {class: 'separator', role: 'separator'});
        return el(
            'li', {class: menuItemClass(item), role: 'menuitem', 'data-id': item.id},
            mnemonicLabel(item.label), el('span', {class: 'menu-id'}, String(item.id)));
    }));
}

function openProjectForm(project) {
    byId('project-path').value = project.path;
    byId('project-pages').value = project.pages.join('\n');
    byId('project-pages').focus();
}

function recentRow(project, index) {
    const remove = () => edit('/api/recent/remove', {path: project.path});
    const tr =
        row(cell(index + 1, 'num'), cell(project.path, 'path'), cell(project.pages.join(', ')),
            el('td', {class: 'user-edit row-edit'},
               button('Pages…', () => openProjectForm(project)), button('Remove', remove)));
    tr.dataset.path = project.path;
    return tr;
}

function drawRecent() {
    const recent = state.recentProjects;
    byId('recent-limit').textContent =
        `Newest first; the menu keeps at most ${recent.limit} projects.`;
    fill('recent', recent.projects.map(recentRow));
    byId('recent').hidden = recent.projects.length === 0;
    byId('recent-empty').hidden = recent.projects.length > 0;
}

function pagesTyped() {
    return byId('project-pages')
        .value.split('\n')
        .map((page) => page.trim())
        .filter((page) => page !== '');
}

async function openProject(event) {
    event.preventDefault();
    if (await edit('/api/project', {path: byId('project-path').value, pages: pagesTyped()}))
        byId('project-form').reset();
}

// ---- help

function drawHelp() {
    const settings = Object.entries(state.help.settings);
    fill(
        'help-settings',
        settings.map(
            ([name, value]) =>
                row(cell(name, 'name'), cell(value === null ? '(not set)' : value))));
    fill(
        'help-files',
        state.help.requests.map(
            (request) =>
                row(cell(request.request), cell(request.file, 'path'),
                    verdict(request.found, 'found', 'missing'))));
}

// ---- the files and what may change

function writable(file) { return state.edit && file !== null && !file.sample; }

function fileLine(what, file) {
    if (file === null) return el('div', {class: 'file'}, `${what}: none`);
    const notes = [];
    if (file.sample) notes.push('a bundled sample, never written');
    return el(
        'div', {class: 'file'}, el('span', {class: 'file-label'}, `${what}:`),
        el('span', {class: 'path'}, file.path),
        notes.length > 0 ? el('span', {class: 'note'}, ` (${notes.join('; ')})`) : null);
}

function modeText(station, user) {
    if (!state.edit) return 'Read only: started without --edit';
    if (station && user) return 'Changes are saved';
    if (station) return 'Changes are saved to the station file only';
    if (user) return 'Changes are saved to the user file only';
    return 'Read only: the bundled samples are never written';
}

function drawFiles() {
    const {station, user} = state.files;
    byId('files').replaceChildren(fileLine('Station file', station), fileLine('User file', user));
    document.body.classList.toggle('edit-station', writable(station));
    document.body.classList.toggle('edit-user', writable(user));
    const mode = modeText(writable(station), writable(user));
    byId('mode').textContent = mode;
    byId('mode').classList.toggle('read-only', mode.startsWith('Read only'));
}

function show(newState) {
    state = newState;
    drawFiles();
    drawCategories();
    drawToolbars();
    drawCustomButtons();
    drawUsedActions();
    drawMenus();
    drawFileMenu();
    drawRecent();
    drawHelp();
    document.body.classList.add('loaded');
}

function listen() {
    for (const tab of document.querySelectorAll('[role=tab]'))
        tab.addEventListener('click', () => selectTab(tab));
    byId('search').addEventListener('input', () => drawCategories());
    byId('categories').addEventListener('keydown', (event) => {
        const delta = {ArrowDown: 1, ArrowUp: -1}[event.key];
        if (delta === undefined) return;
        event.preventDefault();
        moveCategory(delta);
    });
    byId('used-form').addEventListener('submit', setUsedAction);
    byId('project-form').addEventListener('submit', openProject);
    byId('recent-clear').addEventListener('click', () => edit('/api/recent/clear', {}));
    byId('banner-close').addEventListener('click', () => hideMessage('banner'));
    byId('error-close').addEventListener('click', () => hideMessage('error'));
}

async function start() {
    listen();
    try {
        show(await fetchAnswer('/api/state'));
    } catch (failed) {
        showMessage('error', failed.message);
    }
    setInterval(poll, kPollMs);
}

start();
