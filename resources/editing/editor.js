// The editing component's own script. It is injected once into every
// document the component loads, in the application's isolated world, after
// qwebchannel.js. The document's own scripts are disabled, so nothing that a
// post carries can run, nor reach these functions.
//
// C++ calls pelora.call([name, args...]) with the whole list encoded as JSON,
// so no argument is ever pasted into the quotes of a script. Changes of the
// selection and of the content are pushed back over the web channel object
// "editor" as one state object.
(function () {
    'use strict';
    if (window.pelora)
        return;

    let bridge = null;
    let dirty = false;
    let changes = 0; // content changes of this document, for the owner's copy
    let inputs = 0;
    // The owner's writes (commands that may change the document) that have
    // run, numbered by the owner per document: a state that carries the
    // number of its last write tells the owner nothing of it is on its way.
    let writes = 0;
    let stateScheduled = false;

    // Gridlines are a constructed style sheet: adopted style sheets are not
    // part of the DOM, so they never reach the saved or published HTML.
    const gridlines = new CSSStyleSheet();
    gridlines.replaceSync('table, td, th { outline: 1px dotted #808080; outline-offset: -1px; }');

    // Marks of our own inside the document: a comment that an insertion
    // carries (see commentsToPlaceholders), and the cell that takes the caret
    // after a table command.
    const commentAttribute = 'data-pelora-comment';
    const markerAttribute = 'data-pelora-insertion';
    const caretAttribute = 'data-pelora-caret';
    const placeholders = new CSSStyleSheet();
    placeholders.replaceSync('img[' + commentAttribute + '], img[' + markerAttribute + '] { width: 0; height: 0; }');

    // A selection across cells is the rectangle of cells between its ends:
    // the cells and their table carry this mark while it lasts, and the
    // engine's own highlight (in reading order) gives way to the cells'.
    // The mark is taken off every copy of the document that leaves the page.
    const cellMarkAttribute = 'data-pelora-cells';
    const cellSelection = new CSSStyleSheet();
    cellSelection.replaceSync('table[' + cellMarkAttribute + '] ::selection { background-color: transparent; }'
        + ' td[' + cellMarkAttribute + '], th[' + cellMarkAttribute + ']'
        + ' { background-color: Highlight !important; color: HighlightText !important; }');

    // The largest table the commands build: beyond it the engine stalls.
    const maxCells = 10000;

    const justifyCommands = ['', 'justifyLeft', 'justifyCenter', 'justifyRight', 'justifyFull'];
    const alignNames = ['', 'left', 'right', 'center'];
    const valignNames = ['', 'top', 'middle', 'bottom', 'baseline'];

    // The commands whose status is pushed, by the names C++ knows them by.
    const queried = ['undo', 'redo', 'bold', 'italic', 'underline', 'indent', 'outdent',
        'insertUnorderedList', 'insertOrderedList', 'insertHorizontalRule', 'insertImage',
        'createLink', 'unlink', 'fontName', 'fontSize', 'foreColor', 'formatBlock',
        'justifyLeft', 'justifyCenter', 'justifyRight', 'justifyFull', 'selectAll'];

    function selection() { return document.getSelection(); }

    // Editing starts once the document is there, not while it loads: design
    // mode switched on in a long document that is still loading has the
    // engine lay the whole document out before the load ends (seconds for
    // megabytes), and no answer reaches the owner before that. Switched on
    // later, the layout follows the answer that the document is ready.
    function beginEditing() {
        if (document.designMode !== 'on')
            document.designMode = 'on';
        return location.href;
    }

    // Bold and the like write <b>, <i> and <u>, as blog servers expect. The
    // command lays the document out first, so it is not given while the
    // document is on its way to the screen: it is given when the engine
    // next has time after the owner has been told the document is ready, or
    // before the first key or command if those come first.
    let tagsChosen = false;
    function writeTags() {
        if (tagsChosen)
            return;
        tagsChosen = true;
        document.execCommand('styleWithCSS', false, false);
    }

    // Every change the engine makes for the page's own commands.
    function engineCommand(name, value) {
        writeTags();
        return document.execCommand(name, false, value === undefined ? null : value);
    }

    function currentRange() {
        const sel = selection();
        return sel && sel.rangeCount > 0 ? sel.getRangeAt(0) : null;
    }

    function elementOf(node) {
        return node && node.nodeType === Node.ELEMENT_NODE ? node : (node ? node.parentElement : null);
    }

    function closestIn(node, selector) {
        const e = elementOf(node);
        const found = e ? e.closest(selector) : null;
        return found && document.body && document.body.contains(found) ? found : null;
    }

    function anchorElement() {
        const r = currentRange();
        return r ? elementOf(r.startContainer) : null;
    }

    // The one node a range selects, when it selects exactly one element.
    function selectedElement(r) {
        if (!r || r.startContainer !== r.endContainer || r.endOffset - r.startOffset !== 1)
            return null;
        const n = r.startContainer.childNodes[r.startOffset];
        return n && n.nodeType === Node.ELEMENT_NODE ? n : null;
    }

    function selectedTable() {
        const e = selectedElement(currentRange());
        return e && e.tagName === 'TABLE' ? e : null;
    }

    // The cell the table commands work at: the first cell the selection
    // covers (see selectedCells), the caret's cell for a caret.
    function caretCell() {
        const cells = selectedCells();
        return cells.length ? cells[0] : null;
    }

    function caretTable() {
        const t = selectedTable();
        if (t)
            return t;
        const cell = caretCell();
        if (cell)
            return cell.closest('table');
        const r = currentRange();
        return r ? closestIn(r.startContainer, 'table') : null;
    }

    // Whether a range shows some of a cell highlighted: text of the cell, or
    // the whole of its content (an empty cell the range runs across). A
    // boundary that only touches the cell (the end of a range at the start
    // of the next cell, the start of one at the end of the cell before)
    // highlights nothing of it.
    function highlights(r, cell) {
        if (!r.intersectsNode(cell))
            return false;
        const part = document.createRange();
        part.selectNodeContents(cell);
        const whole = part.cloneRange();
        if (part.compareBoundaryPoints(Range.START_TO_START, r) < 0)
            part.setStart(r.startContainer, r.startOffset);
        if (part.compareBoundaryPoints(Range.END_TO_END, r) > 0)
            part.setEnd(r.endContainer, r.endOffset);
        if (part.collapsed)
            return false;
        if (/\S/.test(part.toString()))
            return true;
        if (part.cloneContents().querySelector('img,hr,input,select,textarea,iframe,object,embed,video,audio,canvas'))
            return true;
        return part.compareBoundaryPoints(Range.START_TO_START, whole) === 0
            && part.compareBoundaryPoints(Range.END_TO_END, whole) === 0;
    }

    // The cell of `table` itself that holds a node: a node inside a table
    // within a cell stands for the cell that holds that table.
    function ownCellOf(table, node) {
        let c = closestIn(node, 'td,th');
        while (c && c.closest('table') !== table)
            c = c.parentElement ? c.parentElement.closest('td,th') : null;
        return c;
    }

    // The cells a selection covers, in the order of the grid, top row
    // first: the caret's cell for a caret or a range inside one cell;
    // otherwise the rectangle of cells between the cell the range starts in
    // and the one it ends in, in the innermost table that holds both ends
    // (as a drag across cells selects them in table editors). An end that
    // highlights nothing of its cell (the end of a range at the start of the
    // next cell) stands in the nearest cell it does highlight. A range with
    // an end outside the table covers the rectangle around the cells it
    // highlights, in the outermost table it reaches into; one with neither
    // end in a cell (text around a table, a whole table selected) covers no
    // cell, and one that highlights nothing of any cell covers the cell it
    // starts in, if any.
    function selectedCells() {
        const r = currentRange();
        if (!r)
            return [];
        const first = closestIn(r.startContainer, 'td,th');
        const last = closestIn(r.endContainer, 'td,th');
        if (r.collapsed || first === last)
            return first ? [first] : [];
        const lit = document.body
            ? Array.from(document.body.querySelectorAll('td,th')).filter((c) => highlights(r, c))
            : [];
        if (lit.length === 0)
            return first ? [first] : [];
        const table = closestIn(r.commonAncestorContainer, 'table') || lit[0].closest('table');
        const own = lit.filter((c) => c.closest('table') === table);
        if (own.length === 0)
            return first ? [first] : [];
        let from = ownCellOf(table, r.startContainer), to = ownCellOf(table, r.endContainer);
        if (!from || !to)
            return rectangleOf(own);
        if (!own.includes(from))
            from = own[0];
        if (!own.includes(to))
            to = own[own.length - 1];
        return rectangleOf([from, to]);
    }

    // Marks the cells of a selection of several cells, and only those. A
    // caret (each typed key moves it) costs no look through the document.
    let markedCells = [];

    function markSelectedCells() {
        const r = currentRange();
        const cells = r && !r.collapsed ? selectedCells() : [];
        const marked = cells.length > 1 ? cells.concat([cells[0].closest('table')]) : [];
        for (const e of markedCells)
            if (!marked.includes(e))
                e.removeAttribute(cellMarkAttribute);
        for (const e of marked)
            if (!e.hasAttribute(cellMarkAttribute))
                e.setAttribute(cellMarkAttribute, '');
        markedCells = marked;
    }

    // The smallest rectangle of the grid that holds the cells and cuts no
    // cell, as the cells within it.
    function rectangleOf(cells) {
        if (cells.length === 0)
            return [];
        const grid = tableGrid(cells[0].closest('table'));
        const spans = cells.map((c) => spanOf(grid, c));
        const box = { top: Math.min(...spans.map((s) => s.top)), left: Math.min(...spans.map((s) => s.left)),
                      bottom: Math.max(...spans.map((s) => s.bottom)), right: Math.max(...spans.map((s) => s.right)) };
        for (let grown = true; grown;) {
            grown = false;
            for (let i = box.top; i <= box.bottom; ++i) {
                for (let j = box.left; j <= box.right; ++j) {
                    const cell = grid.slots[i][j];
                    if (!cell)
                        continue;
                    const s = spanOf(grid, cell);
                    if (s.top < box.top || s.left < box.left || s.bottom > box.bottom || s.right > box.right) {
                        box.top = Math.min(box.top, s.top);
                        box.left = Math.min(box.left, s.left);
                        box.bottom = Math.max(box.bottom, s.bottom);
                        box.right = Math.max(box.right, s.right);
                        grown = true;
                    }
                }
            }
        }
        const inside = [];
        for (let i = box.top; i <= box.bottom; ++i)
            for (let j = box.left; j <= box.right; ++j) {
                const cell = grid.slots[i][j];
                if (cell && !inside.includes(cell))
                    inside.push(cell);
            }
        return inside;
    }

    // Spans are written only where they are more than one cell: a span of
    // one is the default and leaves no attribute behind.
    function setSpan(cell, name, n) {
        if (n === 1)
            cell.removeAttribute(name);
        else
            cell.setAttribute(name, String(n));
    }

    // The visual grid of a table: slot [r][c] holds the cell that covers it,
    // rowspan and colspan honoured as browsers lay them out: a span stops at
    // the end of its row group (thead, tbody, tfoot), and a rowspan of 0
    // runs to that end. `at` maps a cell to its top-left slot; groupEnd[r]
    // is the row after the last one of row r's group.
    function tableGrid(table) {
        const rows = Array.from(table.rows);
        const groupEnd = new Array(rows.length);
        for (let r = rows.length - 1; r >= 0; --r)
            groupEnd[r] = r + 1 < rows.length && rows[r + 1].parentElement === rows[r].parentElement
                ? groupEnd[r + 1] : r + 1;
        const slots = rows.map(() => []);
        const at = new Map();
        rows.forEach((row, r) => {
            let c = 0;
            for (const cell of row.cells) {
                while (slots[r][c])
                    ++c;
                const cs = Math.max(1, cell.colSpan);
                at.set(cell, { row: r, col: c });
                for (let i = r; i <= rowsEnd(groupEnd, r, cell) - 1; ++i)
                    for (let j = c; j < c + cs; ++j)
                        slots[i][j] = cell;
                c += cs;
            }
        });
        const width = slots.reduce((n, s) => Math.max(n, s.length), 0);
        return { rows: rows, slots: slots, at: at, width: width, groupEnd: groupEnd };
    }

    // The row after the last one that a cell starting in row r covers.
    function rowsEnd(groupEnd, r, cell) {
        return cell.rowSpan > 0 ? Math.min(groupEnd[r], r + cell.rowSpan) : groupEnd[r];
    }

    function columnCount(table) { return tableGrid(table).width; }

    function spanOf(grid, cell) {
        const o = grid.at.get(cell);
        return { top: o.row, left: o.col, bottom: rowsEnd(grid.groupEnd, o.row, cell) - 1,
                 right: o.col + Math.max(1, cell.colSpan) - 1 };
    }

    // Puts a cell into row r of the grid so that it stands in front of every
    // cell of that row that starts at column col or later.
    function placeInRow(grid, r, col, cell) {
        const row = grid.rows[r];
        const before = Array.from(row.cells).find((x) => grid.at.get(x).col >= col);
        row.insertBefore(cell, before || null);
    }

    // Rows left without a cell of their own: removed, and the cells that
    // reached into them from above span one row less, so the grid keeps its
    // shape. A table without rows goes.
    function normalizeTable(table) {
        for (;;) {
            const grid = tableGrid(table);
            const r = grid.rows.findIndex((row) => row.cells.length === 0);
            if (r < 0)
                break;
            const reaching = new Set(grid.slots[r].filter((c) => c));
            reaching.forEach((c) => {
                if (c.rowSpan > 1)
                    setSpan(c, 'rowspan', c.rowSpan - 1);
            });
            grid.rows[r].remove();
        }
        for (const row of Array.from(table.rows))
            if (row.cells.length === 0)
                row.remove();
        if (table.rows.length === 0)
            table.remove();
    }

    function newCell(like) {
        const cell = document.createElement(like && like.tagName === 'TH' ? 'th' : 'td');
        cell.appendChild(document.createElement('br'));
        return cell;
    }

    function status(name) {
        let enabled = false, state = false, indeterminate = false;
        try {
            enabled = document.queryCommandEnabled(name);
            state = document.queryCommandState(name);
            indeterminate = document.queryCommandIndeterm(name);
        } catch (e) {
            enabled = false;
        }
        return !enabled ? 1 : state ? 7 : indeterminate ? 11 : 3;
    }

    // 0 none, 1 left, 2 center, 3 right, 4 full: the alignment set on the
    // block at the caret or one of its parents, not the computed one.
    function justifyValue() {
        for (let e = anchorElement(); e && e !== document.body && e !== document.documentElement; e = e.parentElement) {
            const a = (e.style.textAlign || e.getAttribute('align') || '').toLowerCase();
            if (a) {
                const v = { left: 1, start: 1, center: 2, middle: 2, '-webkit-center': 2, right: 3, end: 3, justify: 4 }[a];
                return v === undefined ? 0 : v;
            }
        }
        return 0;
    }

    function removeJustify() {
        for (let e = anchorElement(); e && e !== document.body; e = e.parentElement) {
            if (e.style.textAlign || e.hasAttribute('align')) {
                e.style.removeProperty('text-align');
                if (!e.getAttribute('style'))
                    e.removeAttribute('style');
                e.removeAttribute('align');
                return true;
            }
        }
        return false;
    }

    function firstFamily(value) {
        const first = String(value || '').split(',')[0].trim();
        return first.replace(/^["']|["']$/g, '');
    }

    function colourText(value) {
        const m = /^rgba?\((\d+),\s*(\d+),\s*(\d+)(?:,\s*([\d.]+))?\)$/.exec(String(value || '').trim());
        if (!m || (m[4] !== undefined && Number(m[4]) === 0))
            return '';
        return '#' + [m[1], m[2], m[3]].map((x) => Number(x).toString(16).padStart(2, '0')).join('');
    }

    function collectState() {
        const st = {};
        for (const name of queried)
            st[name] = status(name);
        const r = currentRange();
        const editable = !!(r && document.body);
        const cells = selectedCells();
        const cell = cells.length ? cells[0] : null;
        const table = selectedTable() || (cell ? cell.closest('table') : caretTable());
        const inCell = editable && !!cell;
        const tableStatus = (on) => (editable && on ? 3 : 1);
        st.insertTable = tableStatus(true);
        st.insertRow = st.insertColumn = st.insertCell = tableStatus(inCell);
        st.splitCell = tableStatus(inCell && cells.some(isMerged));
        st.deleteRows = st.deleteColumns = st.deleteCells = tableStatus(inCell);
        st.mergeCells = tableStatus(cells.length > 1);
        const parent = r ? elementOf(r.commonAncestorContainer) : null;
        return {
            status: st,
            collapsed: !r || r.collapsed,
            blockFormat: String(document.queryCommandValue('formatBlock') || '').toLowerCase(),
            justify: justifyValue(),
            fontName: firstFamily(document.queryCommandValue('fontName')),
            fontSize: Number(document.queryCommandValue('fontSize')) || 0,
            foreColor: colourText(document.queryCommandValue('foreColor')),
            foreColorIndeterminate: status('foreColor') === 11,
            inCell: inCell,
            multiCell: cells.length > 1,
            tableSelected: !!selectedTable(),
            inTableOrCaption: !!(parent && (parent.tagName === 'TABLE' || parent.tagName === 'CAPTION')),
            tableRows: table ? table.rows.length : 0,
            tableColumns: table ? columnCount(table) : 0,
            showBorders: document.adoptedStyleSheets.includes(gridlines),
            dirty: dirty,
            changes: changes,
            inputs: inputs,
            writes: writes,
            url: location.href,
            focused: document.hasFocus()
        };
    }

    // Timers do not run in a document whose scripts are disabled, isolated
    // world or not; a microtask does, and still gathers the changes of one
    // event into one message.
    function scheduleState() {
        if (stateScheduled || !bridge)
            return;
        stateScheduled = true;
        queueMicrotask(() => {
            stateScheduled = false;
            bridge.pushState(collectState());
        });
    }

    function changed() {
        const wasDirty = dirty;
        dirty = true;
        ++changes;
        // Told at once: the state pushed next waits for the layout that the
        // change needs, seconds in a long document, and the owner's question
        // whether the document is modified must not.
        if (!wasDirty && bridge)
            bridge.firstChange(changes, location.href);
        scheduleState();
    }

    function placeCaret(where) {
        if (!document.body)
            return;
        const r = document.createRange();
        r.selectNodeContents(document.body);
        r.collapse(where !== 'end');
        const sel = selection();
        sel.removeAllRanges();
        sel.addRange(r);
        scheduleState();
    }

    // The engine leaves the view where it was after a paste, even when the
    // caret went out of sight.
    function scrollToCaret() {
        const sel = selection();
        if (sel.rangeCount === 0)
            return;
        const r = sel.getRangeAt(0).cloneRange();
        r.collapse(false);
        let rect = r.getBoundingClientRect();
        if (rect.top === 0 && rect.bottom === 0) {
            const e = elementOf(r.endContainer);
            if (!e)
                return;
            rect = e.getBoundingClientRect();
        }
        const margin = 16;
        if (rect.bottom + margin > window.innerHeight)
            window.scrollBy(0, rect.bottom + margin - window.innerHeight);
        else if (rect.top - margin < 0)
            window.scrollBy(0, rect.top - margin);
    }

    function placeCaretIn(node) {
        const r = document.createRange();
        r.selectNodeContents(node);
        r.collapse(true);
        selection().removeAllRanges();
        selection().addRange(r);
    }

    // A selected piece of text is not replaced: what is inserted goes in
    // front of it.
    function collapseToStart() {
        const sel = selection();
        if (sel.rangeCount === 0)
            placeCaret('start');
        else if (!sel.isCollapsed)
            sel.collapseToStart();
    }

    // An insertion keeps its HTML exactly (comments, scripts, line breaks),
    // which the engine's own insertion would not. So the engine inserts only
    // an empty marker, as one step of its undo history, and the HTML goes in
    // right in front of it. When Undo takes the marker out, the HTML follows it;
    // when Redo brings it back, so does the HTML. Markers never reach the
    // document's HTML.
    const insertions = new Map();
    let nextInsertion = 1;
    // Markers copied and pasted elsewhere in the document keep their ids:
    // the ids of this document's markers carry a token of their own.
    const insertionToken = Math.random().toString(36).slice(2);

    function insertHtml(html) {
        if (!document.body)
            return;
        collapseToStart();
        // Nothing to insert: no step in the undo history either.
        if (!html)
            return;
        const id = insertionToken + '-' + nextInsertion++;
        const selector = 'img[' + markerAttribute + '="' + id + '"]';
        const at = currentRange();
        const spaceBefore = at.startContainer.nodeType === Node.TEXT_NODE && at.startOffset > 0
            && at.startContainer.data[at.startOffset - 1] === ' ';
        protectCommentsAround(at);
        engineCommand('insertHTML', '<img ' + markerAttribute + '="' + id + '">');
        const marker = document.querySelector(selector);
        if (!marker)
            return;
        if (spaceBefore)
            restoreBlankBefore(marker);
        const r = document.createRange();
        r.setStartBefore(marker);
        r.collapse(true);
        const fragment = r.createContextualFragment(html);
        const nodes = Array.from(fragment.childNodes);
        marker.before(fragment);
        insertions.set(marker, { nodes: nodes, spaceBefore: spaceBefore });
        // The caret goes after the marker: the engine would take a comment
        // that ends the HTML for a node to clean away.
        const after = document.createRange();
        after.setStartAfter(marker);
        after.collapse(true);
        selection().removeAllRanges();
        selection().addRange(after);
        changed();
    }

    // The engine keeps a blank in front of an inserted element as a no-break
    // space; what the user wrote was a blank.
    function restoreBlankBefore(marker) {
        const first = (insertions.get(marker) || { nodes: [] }).nodes.find((n) => n.isConnected) || marker;
        const before = first.previousSibling;
        if (before && before.nodeType === Node.TEXT_NODE && before.data.endsWith('\u00a0'))
            before.data = before.data.slice(0, -1) + ' ';
    }

    // The engine cleans comments, and the blanks that do not show, away
    // from where it inserts: those next to the caret become placeholders
    // first (see commentsToPlaceholders), which show nothing either.
    function protectCommentsAround(r) {
        const quiet = (n) => n && (n.nodeType === Node.COMMENT_NODE
            || (n.nodeType === Node.TEXT_NODE && !n.data.trim()));
        let before = null, after = null;
        const c = r.startContainer;
        if (c.nodeType === Node.TEXT_NODE) {
            if (!c.data.slice(0, r.startOffset).trim())
                before = c.previousSibling;
            if (!c.data.slice(r.startOffset).trim())
                after = c.nextSibling;
        } else {
            before = c.childNodes[r.startOffset - 1] || null;
            after = c.childNodes[r.startOffset] || null;
        }
        for (let n = before; quiet(n); n = n.previousSibling)
            if (n.nodeType === Node.COMMENT_NODE)
                n = commentsToPlaceholders(n.parentNode, n);
        for (let n = after; quiet(n); n = n.nextSibling)
            if (n.nodeType === Node.COMMENT_NODE)
                n = commentsToPlaceholders(n.parentNode, n);
    }

    function markersIn(node) {
        if (node.nodeType !== Node.ELEMENT_NODE)
            return [];
        const found = Array.from(node.querySelectorAll('img[' + markerAttribute + ']'));
        return node.matches('img[' + markerAttribute + ']') ? [node].concat(found) : found;
    }

    // Undo or Redo of the engine moved markers: their HTML follows.
    function followMarkers(records) {
        for (const record of records) {
            for (const node of record.removedNodes)
                for (const marker of markersIn(node))
                    if (!marker.isConnected)
                        for (const n of (insertions.get(marker) || { nodes: [] }).nodes)
                            if (n.isConnected)
                                n.remove();
            for (const node of record.addedNodes)
                for (const marker of markersIn(node)) {
                    const insertion = insertions.get(marker);
                    if (!insertion || !marker.isConnected)
                        continue;
                    const nodes = insertion.nodes.filter((n) => !n.isConnected);
                    if (nodes.length)
                        marker.before(...nodes);
                    if (insertion.spaceBefore)
                        restoreBlankBefore(marker);
                }
        }
    }

    // Only the engine's Undo and Redo move the HTML with its marker; a
    // marker deleted by the user leaves the HTML where it is.
    const markerWatch = new MutationObserver(() => {});

    function decodeReferences(text) {
        return String(text || '').replace(/&#(\d+);/g, (m, n) => String.fromCodePoint(Number(n)));
    }

    function setOrRemove(e, name, value) {
        if (value === '' || value === null || value === undefined)
            e.removeAttribute(name);
        else
            e.setAttribute(name, String(value));
    }

    function intAttr(e, name) {
        const v = parseInt(e.getAttribute(name) || '', 10);
        return Number.isNaN(v) ? 0 : v;
    }

    // A new table gets every number; a table that is there keeps a number
    // it never had and that stays 0, so no cellspacing="0" or border="0"
    // appears where the page's own defaults held.
    function applyTableAttrs(t, a, fresh) {
        const number = (name, value) => {
            if (fresh || t.hasAttribute(name) || value !== 0)
                t.setAttribute(name, String(value));
        };
        setOrRemove(t, 'width', a.Width ? a.Width + (a.WidthInPercent ? '%' : '') : '');
        setOrRemove(t, 'align', alignNames[a.Align] || '');
        number('border', a.BorderSize);
        setOrRemove(t, 'bordercolor', a.BorderColor);
        setOrRemove(t, 'bgcolor', a.BgColor);
        setOrRemove(t, 'background', decodeReferences(a.Background));
        number('cellspacing', a.CellSpacing);
        number('cellpadding', a.CellPadding);
    }

    // Sets the table's size on its grid: rows and columns go or come at the
    // end.
    function resizeTable(t, rows, columns) {
        const like = t.querySelector('td,th');
        let grid = tableGrid(t);
        if (rows < grid.rows.length)
            removeRows(t, range(rows, grid.rows.length - 1));
        while (tableGrid(t).rows.length < rows)
            addRow(t, tableGrid(t).rows.length, like);
        grid = tableGrid(t);
        if (columns < grid.width)
            removeColumns(t, range(columns, grid.width - 1));
        grid = tableGrid(t);
        grid.rows.forEach((row, r) => {
            for (let n = grid.slots[r].length; n < columns; ++n)
                row.appendChild(newCell(like));
        });
    }

    function sizeAllowed(rows, columns) { return rows >= 1 && columns >= 1 && rows * columns <= maxCells; }

    function tableAttrsOf(t) {
        const width = t.getAttribute('width') || '';
        const align = alignNames.indexOf((t.getAttribute('align') || '').toLowerCase());
        return {
            Align: align < 0 ? 0 : align,
            Background: t.getAttribute('background') || '',
            BgColor: t.getAttribute('bgcolor') || '',
            BorderColor: t.getAttribute('bordercolor') || '',
            BorderSize: intAttr(t, 'border'),
            CellPadding: intAttr(t, 'cellpadding'),
            CellSpacing: intAttr(t, 'cellspacing'),
            Width: parseInt(width, 10) || 0,
            WidthInPercent: width.trim().endsWith('%')
        };
    }

    function applyCellAttrs(c, a) {
        setOrRemove(c, 'align', alignNames[a.Align] || '');
        setOrRemove(c, 'valign', valignNames[a.VAlign] || '');
        if (a.NoWrap)
            c.setAttribute('nowrap', 'nowrap');
        else
            c.removeAttribute('nowrap');
        setOrRemove(c, 'bordercolor', a.BorderColor);
        setOrRemove(c, 'bgcolor', a.BgColor);
        setOrRemove(c, 'background', decodeReferences(a.Background));
    }

    function cellAttrsOf(c) {
        const align = alignNames.indexOf((c.getAttribute('align') || '').toLowerCase());
        const valign = valignNames.indexOf((c.getAttribute('valign') || '').toLowerCase());
        return {
            Align: align < 0 ? 0 : align,
            VAlign: valign < 0 ? 0 : valign,
            NoWrap: c.hasAttribute('nowrap'),
            BorderColor: c.getAttribute('bordercolor') || '',
            BgColor: c.getAttribute('bgcolor') || '',
            Background: c.getAttribute('background') || ''
        };
    }

    function setCaption(table, caption) {
        const text = decodeReferences(caption);
        if (text)
            table.createCaption().textContent = text;
        else
            table.deleteCaption();
    }

    // Removes whole rows of the grid. A cell that starts in a removed row
    // but reaches below it moves down to the first row it keeps; cells that
    // reach across removed rows span fewer.
    function removeRows(table, doomed) {
        const grid = tableGrid(table);
        const seen = new Set();
        for (const slots of grid.slots) {
            for (const cell of slots) {
                if (!cell || seen.has(cell))
                    continue;
                seen.add(cell);
                const s = spanOf(grid, cell);
                let overlap = 0, firstKept = -1;
                for (let i = s.top; i <= s.bottom; ++i) {
                    if (doomed.has(i))
                        ++overlap;
                    else if (firstKept < 0)
                        firstKept = i;
                }
                if (overlap === 0)
                    continue;
                if (firstKept < 0) {
                    cell.remove();
                    continue;
                }
                if (cell.rowSpan > 0)
                    setSpan(cell, 'rowspan', cell.rowSpan - overlap);
                if (doomed.has(s.top))
                    placeInRow(grid, firstKept, s.left, cell);
            }
        }
        grid.rows.forEach((row, i) => {
            if (doomed.has(i))
                row.remove();
        });
        normalizeTable(table);
    }

    // Removes whole columns of the grid; a cell that reaches across a
    // removed column spans fewer.
    function removeColumns(table, doomed) {
        const grid = tableGrid(table);
        const seen = new Set();
        for (const slots of grid.slots) {
            for (const cell of slots) {
                if (!cell || seen.has(cell))
                    continue;
                seen.add(cell);
                const s = spanOf(grid, cell);
                let overlap = 0;
                for (let j = s.left; j <= s.right; ++j)
                    if (doomed.has(j))
                        ++overlap;
                if (overlap === 0)
                    continue;
                if (overlap >= s.right - s.left + 1)
                    cell.remove();
                else
                    setSpan(cell, 'colspan', cell.colSpan - overlap);
            }
        }
        normalizeTable(table);
    }

    // Adds a row in front of row r (at the end for r = row count): a cell
    // for every column, except where a cell from above reaches across.
    function addRow(table, r, like) {
        const grid = tableGrid(table);
        const tr = document.createElement('tr');
        const next = grid.rows[r];
        if (next)
            next.parentElement.insertBefore(tr, next);
        else
            (table.tBodies.length ? table.tBodies[table.tBodies.length - 1] : table.createTBody()).appendChild(tr);
        const widened = new Set();
        for (let c = 0; c < Math.max(1, grid.width); ++c) {
            const x = next ? grid.slots[r][c] : undefined;
            if (x && grid.at.get(x).row < r) {
                if (!widened.has(x) && x.rowSpan > 0)
                    x.rowSpan += 1;
                widened.add(x);
                continue;
            }
            tr.appendChild(newCell(x || like));
        }
        return tr;
    }

    // Adds a column in front of column c (at the end for c = the width): a
    // cell in every row, except where a cell from the left reaches across.
    function addColumn(table, c, like) {
        const grid = tableGrid(table);
        const widened = new Set();
        let first = null;
        grid.rows.forEach((row, r) => {
            const x = grid.slots[r][c];
            if (x && grid.at.get(x).col < c) {
                if (!widened.has(x))
                    x.colSpan += 1;
                widened.add(x);
                return;
            }
            // A short row has nothing in that column to stand beside.
            if (!x && grid.slots[r].length < c)
                return;
            const added = newCell(x || like);
            placeInRow(grid, r, c, added);
            if (!first)
                first = added;
        });
        return first;
    }

    function range(from, to) {
        const set = new Set();
        for (let i = from; i <= to; ++i)
            set.add(i);
        return set;
    }

    // The cell nearest to a slot of the grid, for the caret after a change.
    function cellNear(table, row, col) {
        const grid = tableGrid(table);
        if (!grid.rows.length)
            return null;
        const slots = grid.slots[Math.min(row, grid.rows.length - 1)];
        return slots[Math.min(col, slots.length - 1)] || table.querySelector('td,th');
    }

    function ownCells(table) {
        return Array.from(table.rows).flatMap((row) => Array.from(row.cells));
    }

    // The engine's insertion drops comments (and moves empty elements out of
    // their paragraph), so each comment travels as an empty picture that the
    // serialisation turns back into the comment.
    function commentsToPlaceholders(root, only) {
        const walker = document.createTreeWalker(root, NodeFilter.SHOW_COMMENT);
        const comments = [];
        if (only)
            comments.push(only);
        else
            while (walker.nextNode())
                comments.push(walker.currentNode);
        let img = null;
        for (const c of comments) {
            img = document.createElement('img');
            img.setAttribute(commentAttribute, c.data);
            c.replaceWith(img);
        }
        return img;
    }

    const ownMarks = 'img[' + commentAttribute + '], img[' + markerAttribute + ']';

    function withComments(root) {
        for (const e of [root].concat(Array.from(root.querySelectorAll('[' + cellMarkAttribute + ']'))))
            e.removeAttribute(cellMarkAttribute);
        for (const img of root.querySelectorAll(ownMarks)) {
            if (img.hasAttribute(commentAttribute))
                img.replaceWith(document.createComment(img.getAttribute(commentAttribute)));
            else
                img.remove();
        }
        return root;
    }

    // An element's HTML with its comments back in place and without the
    // insertion markers.
    function serialised(element, outer) {
        const marked = element.querySelector(ownMarks + ', [' + cellMarkAttribute + ']')
            || element.hasAttribute(cellMarkAttribute);
        const e = marked ? withComments(element.cloneNode(true)) : element;
        return outer ? e.outerHTML : e.innerHTML;
    }

    function markupFor(fragmentOrElement) {
        commentsToPlaceholders(fragmentOrElement);
        if (fragmentOrElement.nodeType === Node.ELEMENT_NODE)
            return fragmentOrElement.outerHTML;
        const holder = document.createElement('div');
        holder.appendChild(fragmentOrElement);
        return holder.innerHTML;
    }

    function selectNode(node) {
        const r = document.createRange();
        r.selectNode(node);
        selection().removeAllRanges();
        selection().addRange(r);
    }

    // Changes of the document go through the engine's own editing, so that
    // each is one step of the engine's undo history.
    function insertThroughEngine(html) {
        if (html)
            engineCommand('insertHTML', html);
    }

    // The selection before each table command, with the table it was in
    // and the table that took its place: the command replaces the table
    // after selecting it whole, and that is the selection the engine's Undo
    // brings back. Undo brings back the table itself (the same nodes), and
    // with it the selection that was in it; Redo puts the replacement back.
    const selectionsBefore = [];
    const maxSelectionsBefore = 100;
    const replacementAttribute = 'data-pelora-replacement';

    function rememberSelectionOf(table) {
        const sel = selection();
        if (!sel.anchorNode)
            return null;
        const entry = { table: table, replacement: null, undone: false,
                        anchorNode: sel.anchorNode, anchorOffset: sel.anchorOffset,
                        focusNode: sel.focusNode, focusOffset: sel.focusOffset };
        selectionsBefore.push(entry);
        if (selectionsBefore.length > maxSelectionsBefore)
            selectionsBefore.shift();
        return entry;
    }

    function followTableHistory(undo) {
        if (!undo) {
            for (const e of selectionsBefore)
                if (e.undone && e.replacement && e.replacement.isConnected && !e.table.isConnected)
                    e.undone = false;
            return;
        }
        for (let i = selectionsBefore.length - 1; i >= 0; --i) {
            const e = selectionsBefore[i];
            if (e.undone || !e.table.isConnected || (e.replacement && e.replacement.isConnected))
                continue;
            e.undone = true;
            if (e.anchorNode.isConnected && e.focusNode.isConnected)
                selection().setBaseAndExtent(e.anchorNode, e.anchorOffset, e.focusNode, e.focusOffset);
            return;
        }
    }

    // Tab and Shift+Tab in a cell put the caret at the start of the next and
    // the previous cell of its table, row by row, and never type a tab. At
    // either end of the table the caret stays: a key that changes the
    // document unasked (a new row) is easily missed.
    function moveBetweenCells(e) {
        if (e.key !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey || e.isComposing)
            return;
        const sel = selection();
        const cell = sel.focusNode ? closestIn(sel.focusNode, 'td,th') : null;
        if (!cell)
            return;
        e.preventDefault();
        const cells = ownCells(cell.closest('table'));
        const next = cells[cells.indexOf(cell) + (e.shiftKey ? -1 : 1)];
        if (next)
            placeCaretIn(next);
    }

    // Whether a cell covers more than one slot of its table's grid. Only a
    // cell with a span attribute can; the grid is laid out for those alone
    // (a selection may hold thousands of cells).
    function isMerged(cell) {
        if (cell.colSpan <= 1 && cell.rowSpan === 1)
            return false;
        const s = spanOf(tableGrid(cell.closest('table')), cell);
        return s.bottom > s.top || s.right > s.left;
    }

    // A table command edits a copy of the table; the copy then takes the
    // table's place in one step of the engine. `change` gets the copy and the
    // copy's cell for each cell of the table, and answers the cell (of the
    // copy) that takes the caret.
    function editTable(table, change) {
        const before = rememberSelectionOf(table);
        const copy = table.cloneNode(true);
        for (const e of [copy].concat(Array.from(copy.querySelectorAll('[' + cellMarkAttribute + ']'))))
            e.removeAttribute(cellMarkAttribute);
        copy.setAttribute(replacementAttribute, '');
        const originals = ownCells(table), copies = ownCells(copy);
        const map = new Map(originals.map((c, i) => [c, copies[i]]));
        const caretAt = change(copy, map);
        if (caretAt && copy.contains(caretAt))
            caretAt.setAttribute(caretAttribute, '');
        // The engine cleans comments away from around what it replaces: the
        // ones beside the table become placeholders first.
        for (const side of ['previousSibling', 'nextSibling']) {
            for (let n = table[side]; n && (n.nodeType === Node.COMMENT_NODE
                 || (n.nodeType === Node.TEXT_NODE && !n.data.trim()));) {
                const next = n[side];
                if (n.nodeType === Node.COMMENT_NODE)
                    commentsToPlaceholders(n.parentNode, n);
                n = next;
            }
        }
        selectNode(table);
        if (copy.rows.length === 0)
            engineCommand('delete');
        else
            insertThroughEngine(markupFor(copy));
        const replacement = document.querySelector('table[' + replacementAttribute + ']');
        if (replacement) {
            replacement.removeAttribute(replacementAttribute);
            if (before)
                before.replacement = replacement;
        }
        const marked = document.querySelector('[' + caretAttribute + ']');
        if (marked) {
            marked.removeAttribute(caretAttribute);
            placeCaretIn(marked);
        }
    }

    // Table commands: rows, columns and cells go in front of the caret's.
    const tableCommands = {
        insertRow() {
            const cell = caretCell();
            editTable(cell.closest('table'), (t, map) => {
                const row = addRow(t, tableGrid(t).at.get(map.get(cell)).row, map.get(cell));
                return row.cells[0] || map.get(cell);
            });
        },
        insertColumn() {
            const cell = caretCell();
            editTable(cell.closest('table'), (t, map) =>
                addColumn(t, tableGrid(t).at.get(map.get(cell)).col, map.get(cell)) || map.get(cell));
        },
        insertCell() {
            const cell = caretCell();
            editTable(cell.closest('table'), (t, map) => {
                const x = map.get(cell);
                const added = newCell(x);
                x.parentElement.insertBefore(added, x);
                return added;
            });
        },
        deleteRows() {
            const cells = selectedCells();
            editTable(cells[0].closest('table'), (t, map) => {
                const grid = tableGrid(t);
                const doomed = new Set();
                let first = Infinity, col = 0;
                for (const c of cells) {
                    const s = spanOf(grid, map.get(c));
                    range(s.top, s.bottom).forEach((i) => doomed.add(i));
                    if (s.top < first) {
                        first = s.top;
                        col = s.left;
                    }
                }
                removeRows(t, doomed);
                return cellNear(t, first, col);
            });
        },
        deleteColumns() {
            const cells = selectedCells();
            editTable(cells[0].closest('table'), (t, map) => {
                const grid = tableGrid(t);
                const doomed = new Set();
                let first = Infinity, row = 0;
                for (const c of cells) {
                    const s = spanOf(grid, map.get(c));
                    range(s.left, s.right).forEach((j) => doomed.add(j));
                    if (s.left < first) {
                        first = s.left;
                        row = s.top;
                    }
                }
                removeColumns(t, doomed);
                return cellNear(t, row, first);
            });
        },
        deleteCells() {
            const cells = selectedCells();
            editTable(cells[0].closest('table'), (t, map) => {
                const o = tableGrid(t).at.get(map.get(cells[0]));
                cells.forEach((c) => map.get(c).remove());
                normalizeTable(t);
                return cellNear(t, o.row, o.col);
            });
        },
        // The cells of the rectangle around the selected cells become its
        // top-left cell.
        mergeCells() {
            const cells = rectangleOf(selectedCells());
            editTable(cells[0].closest('table'), (t, map) => {
                const grid = tableGrid(t);
                const spans = cells.map((c) => spanOf(grid, map.get(c)));
                const top = Math.min(...spans.map((s) => s.top)), left = Math.min(...spans.map((s) => s.left));
                const bottom = Math.max(...spans.map((s) => s.bottom)), right = Math.max(...spans.map((s) => s.right));
                const first = grid.slots[top][left];
                for (const c of cells.map((x) => map.get(x))) {
                    if (c === first)
                        continue;
                    const placeholder = c.childNodes.length === 1 && c.firstChild.nodeName === 'BR';
                    if (!placeholder)
                        while (c.firstChild)
                            first.appendChild(c.firstChild);
                    c.remove();
                }
                setSpan(first, 'colspan', right - left + 1);
                setSpan(first, 'rowspan', bottom - top + 1);
                normalizeTable(t);
                return first;
            });
        },
        // The first merged cell of the selection (one spanning columns or
        // rows) is split: a cell spanning columns gives up its last column,
        // else one spanning rows its last row. A cell that was never merged
        // has nothing to give back, and the command is off for it: splitting
        // it would make its row longer than the others.
        splitCell() {
            const cell = selectedCells().find(isMerged);
            editTable(cell.closest('table'), (t, map) => {
                const x = map.get(cell);
                const grid = tableGrid(t);
                const s = spanOf(grid, x);
                const added = newCell(x);
                if (x.colSpan > 1) {
                    setSpan(x, 'colspan', x.colSpan - 1);
                    if (x.hasAttribute('rowspan'))
                        setSpan(added, 'rowspan', x.rowSpan);
                    x.parentElement.insertBefore(added, x.nextSibling);
                } else {
                    setSpan(x, 'rowspan', s.bottom - s.top);
                    placeInRow(grid, s.bottom, s.left, added);
                }
                return x;
            });
        }
    };

    // The body's text as stretches between two tags, each a list of
    // adjacent text nodes; elements and comments end a stretch, and the
    // content of elements that hold no document text is passed over.
    function textRuns() {
        const runs = [];
        let current = null;
        const skipped = new Set(['SCRIPT', 'STYLE', 'TITLE', 'TEXTAREA', 'HEAD']);
        const walk = (parent) => {
            for (let n = parent.firstChild; n; n = n.nextSibling) {
                if (n.nodeType === Node.TEXT_NODE) {
                    if (!current) {
                        current = [];
                        runs.push(current);
                    }
                    current.push(n);
                    continue;
                }
                // Markers are not part of the HTML, so they end no stretch.
                if (n.nodeType === Node.ELEMENT_NODE && n.hasAttribute(markerAttribute))
                    continue;
                current = null;
                if (n.nodeType === Node.ELEMENT_NODE && !skipped.has(n.tagName)) {
                    walk(n);
                    current = null;
                }
            }
        };
        if (document.body)
            walk(document.body);
        return runs.filter((group) => group.some((n) => n.data.length > 0));
    }

    // The text node of the last textAtCaret.
    let caretTextNode = null;

    const api = {
        ready() { return !!document.body; },

        beginEditing() { return beginEditing(); },

        exec(name, value) {
            if (name in tableCommands) {
                if (collectState().status[name] !== 3)
                    return false;
                tableCommands[name]();
                changed();
                return true;
            }
            if (name === 'justifyNone') {
                const done = removeJustify();
                changed();
                return done;
            }
            const done = engineCommand(name, value);
            scheduleState();
            return done;
        },

        // Repeats the toggle while the list state differs and the toggle is
        // possible (twice at most: a mixed selection may need two).
        setList(name, on) {
            for (let i = 0; i < 2 && document.queryCommandState(name) !== !!on
                 && document.queryCommandEnabled(name); ++i)
                engineCommand(name);
            scheduleState();
            return true;
        },

        insertHtml(html) { insertHtml(html); return true; },

        // The text the word at the caret is found in: with a selection, the
        // selected text; else the text node at the caret (or the one that
        // ends right before it, else starts right after it) and the caret's
        // offset in it, in UTF-16 units. The owner finds the word there by
        // the Unicode word boundaries and selects it with selectInCaretText.
        textAtCaret() {
            caretTextNode = null;
            const r = currentRange();
            if (!r)
                return null;
            if (!r.collapsed)
                return {selected: r.toString()};
            let node = r.startContainer, offset = r.startOffset;
            if (node.nodeType !== Node.TEXT_NODE) {
                let before = node.childNodes[offset - 1] || null;
                while (before && before.nodeType === Node.ELEMENT_NODE)
                    before = before.lastChild;
                let after = node.childNodes[offset] || null;
                while (after && after.nodeType === Node.ELEMENT_NODE)
                    after = after.firstChild;
                if (before && before.nodeType === Node.TEXT_NODE) {
                    node = before;
                    offset = before.data.length;
                } else if (after && after.nodeType === Node.TEXT_NODE) {
                    node = after;
                    offset = 0;
                } else {
                    return null;
                }
            }
            caretTextNode = node;
            return {text: node.data, offset: offset};
        },

        // Selects [start, end) of the text that textAtCaret answered.
        selectInCaretText(start, end) {
            const node = caretTextNode;
            caretTextNode = null;
            if (!node || !node.isConnected || start < 0 || start >= end || end > node.data.length)
                return false;
            const word = document.createRange();
            word.setStart(node, start);
            word.setEnd(node, end);
            selection().removeAllRanges();
            selection().addRange(word);
            scheduleState();
            return true;
        },

        // The selection becomes the text, in one step of the undo history.
        replaceSelection(text) {
            if (!currentRange())
                return false;
            engineCommand('insertText', String(text));
            changed();
            return true;
        },
        placeCaret(where) { placeCaret(where); return true; },

        find(text, caseSensitive, backward) {
            const found = window.find(text, caseSensitive, backward, true, false, false, false);
            scheduleState();
            return found;
        },

        documentHtml() {
            const dt = document.doctype;
            let head = '';
            if (dt) {
                head = '<!DOCTYPE ' + dt.name;
                if (dt.publicId)
                    head += ' PUBLIC "' + dt.publicId + '"';
                if (dt.systemId)
                    head += (dt.publicId ? ' "' : ' SYSTEM "') + dt.systemId + '"';
                head += '>\n';
            }
            return head + serialised(document.documentElement, true);
        },

        bodyHtml() { return document.body ? serialised(document.body, false) : ''; },

        inputs() { return inputs; },
        isDirty() { return dirty; },
        // The count of content changes with the modified flag, and the
        // document's HTML with the count it belongs to: the owner's copy is
        // read again only when the content changed since.
        changeState() { return [changes, dirty]; },
        snapshot() { return [changes, api.documentHtml()]; },
        setDirty(flag) { dirty = !!flag; scheduleState(); return true; },

        setShowBorders(on) {
            const others = document.adoptedStyleSheets.filter((s) => s !== gridlines);
            document.adoptedStyleSheets = on ? others.concat([gridlines]) : others;
            scheduleState();
            return true;
        },

        tableInfo() {
            const t = caretTable();
            if (!t)
                return null;
            return {
                rows: t.rows.length,
                columns: columnCount(t),
                caption: t.caption ? t.caption.textContent : '',
                attrs: tableAttrsOf(t)
            };
        },

        setTableInfo(rows, columns, caption) {
            return api.tableProperties(rows, columns, caption, null, null);
        },

        applyTableAttrs(a) {
            const t = caretTable();
            if (!t)
                return false;
            editTable(t, (copy) => {
                applyTableAttrs(copy, a, false);
                return null;
            });
            changed();
            return true;
        },

        cellAttrs() {
            const c = caretCell();
            return c ? cellAttrsOf(c) : null;
        },

        applyCellAttrs(a) {
            const c = caretCell();
            if (!c)
                return false;
            editTable(c.closest('table'), (copy, map) => {
                applyCellAttrs(map.get(c), a);
                return map.get(c);
            });
            changed();
            return true;
        },

        // The whole of Table Properties as one change: size and caption,
        // then the table's attributes and the caret cell's (either may be
        // null). A size the table cannot have changes nothing.
        tableProperties(rows, columns, caption, tableAttrs, cellAttrs) {
            const t = caretTable();
            if (!t || !sizeAllowed(rows, columns))
                return false;
            const cell = caretCell();
            editTable(t, (copy, map) => {
                const caretAt = cell ? map.get(cell) : null;
                if (caretAt && cellAttrs)
                    applyCellAttrs(caretAt, cellAttrs);
                if (tableAttrs)
                    applyTableAttrs(copy, tableAttrs, false);
                resizeTable(copy, rows, columns);
                setCaption(copy, caption);
                return caretAt && copy.contains(caretAt) ? caretAt : copy.querySelector('td,th');
            });
            changed();
            return true;
        },

        // Replaces the text at the given characters of the document's
        // text run number `run` (stretches of text between two tags, in
        // order, as the body's HTML shows them; the content of scripts,
        // styles and the like is no text), after checking that they still
        // hold `expected`. An empty replacement deletes them.
        replaceText(run, start, length, expected, replacement) {
            const group = textRuns()[run];
            if (!group)
                return false;
            const at = [];
            for (const node of group) {
                let offset = 0;
                for (const ch of node.data) {
                    at.push([node, offset]);
                    offset += ch.length;
                }
            }
            const last = group[group.length - 1];
            at.push([last, last.data.length]);
            const chars = Array.from(group.map((n) => n.data).join(''));
            if (start + length > chars.length || chars.slice(start, start + length).join('') !== expected)
                return false;
            const r = document.createRange();
            r.setStart(at[start][0], at[start][1]);
            r.setEnd(at[start + length][0], at[start + length][1]);
            selection().removeAllRanges();
            selection().addRange(r);
            if (replacement)
                engineCommand('insertText', replacement);
            else
                engineCommand('delete');
            changed();
            return true;
        },

        insertTable(rows, columns, caption, tableAttrs, cellAttrs) {
            if (!sizeAllowed(rows, columns))
                return false;
            const t = document.createElement('table');
            applyTableAttrs(t, tableAttrs, true);
            setCaption(t, caption);
            const body = t.createTBody();
            for (let i = 0; i < rows; ++i) {
                const row = body.insertRow();
                for (let j = 0; j < columns; ++j) {
                    const c = newCell(null);
                    applyCellAttrs(c, cellAttrs);
                    row.appendChild(c);
                }
            }
            if (!document.body)
                return false;
            // The engine's insertion splits a paragraph around the table.
            t.rows[0].cells[0].setAttribute(caretAttribute, '');
            collapseToStart();
            insertThroughEngine(markupFor(t));
            const added = document.querySelector('[' + caretAttribute + ']');
            if (added) {
                added.removeAttribute(caretAttribute);
                placeCaretIn(added);
            }
            changed();
            return true;
        }
    };

    window.pelora = {
        call(list) { return api[list[0]].apply(null, list.slice(1)); },
        // A write is followed by a state even when it changed nothing, so
        // that the owner learns it has run.
        write(number, list) {
            writes = number;
            try {
                return api[list[0]].apply(null, list.slice(1));
            } finally {
                scheduleState();
            }
        }
    };

    // The "Powered By" line that closes a post (and the empty line before
    // it) is not the writer's text: a click there, or below all the text,
    // where the engine puts the caret at the nearest line, the last, would
    // make the writer type into it. Such a click puts the caret at the end
    // of the writer's text instead.
    function signatureBlocks() {
        const body = document.body;
        const last = body && body.lastElementChild;
        if (!last || !/^\s*Powered By\b/.test(last.textContent))
            return [];
        const blocks = [last];
        const spacer = last.previousElementSibling;
        if (spacer && spacer.tagName === 'DIV' && /^[\s\u00a0]*$/.test(spacer.textContent)
                && !spacer.querySelector('img, table, hr, iframe, object'))
            blocks.unshift(spacer);
        return blocks;
    }

    function keepClickOutOfSignature() {
        const blocks = signatureBlocks();
        const sel = window.getSelection();
        if (!blocks.length || !sel.rangeCount || !sel.isCollapsed)
            return;
        const at = sel.getRangeAt(0).startContainer;
        if (!blocks.some((b) => b === at || b.contains(at)))
            return;
        const range = document.createRange();
        const writers = blocks[0].previousElementSibling;
        if (writers) {
            range.selectNodeContents(writers);
            range.collapse(false);
        } else {
            range.setStartBefore(blocks[0]);
            range.collapse(true);
        }
        sel.removeAllRanges();
        sel.addRange(range);
    }

    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([placeholders, cellSelection]);
    document.addEventListener('mouseup', (e) => {
        if (e.button === 0)
            keepClickOutOfSignature();
    });
    document.addEventListener('keydown', writeTags, true);
    document.addEventListener('keydown', moveBetweenCells, true);
    document.addEventListener('selectionchange', () => {
        markSelectedCells();
        scheduleState();
    });
    window.addEventListener('focus', scheduleState);
    window.addEventListener('blur', scheduleState);
    markerWatch.observe(document.documentElement, { childList: true, subtree: true });
    document.addEventListener('input', (e) => {
        const records = markerWatch.takeRecords();
        if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo')
            followMarkers(records);
        if (e.inputType === 'historyUndo' || e.inputType === 'historyRedo')
            followTableHistory(e.inputType === 'historyUndo');
        ++inputs;
        changed();
        if (e.inputType === 'insertFromPaste')
            scrollToCaret();
        // Cells copied while they were selected carry the mark along.
        if (e.inputType === 'insertFromPaste' || e.inputType === 'insertFromDrop')
            for (const c of Array.from(document.querySelectorAll('[' + cellMarkAttribute + ']')))
                if (!markedCells.includes(c))
                    c.removeAttribute(cellMarkAttribute);
    });

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.editor;
        beginEditing();
        bridge.documentReady(location.href);
        // The first state, like the choice of tags, asks the engine for a
        // layout: it comes once the document has been drawn.
        requestIdleCallback(() => { writeTags(); scheduleState(); }, { timeout: 200 });
    });
})();
