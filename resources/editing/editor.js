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
    let stateScheduled = false;

    // Gridlines are a constructed style sheet: adopted style sheets are not
    // part of the DOM, so they never reach the saved or published HTML.
    const gridlines = new CSSStyleSheet();
    gridlines.replaceSync('table, td, th { outline: 1px dotted #808080; outline-offset: -1px; }');

    const justifyCommands = ['', 'justifyLeft', 'justifyCenter', 'justifyRight', 'justifyFull'];
    const alignNames = ['', 'left', 'right', 'center'];
    const valignNames = ['', 'top', 'middle', 'bottom', 'baseline'];

    // The commands whose status is pushed, by the names C++ knows them by.
    const queried = ['undo', 'redo', 'bold', 'italic', 'underline', 'indent', 'outdent',
        'insertUnorderedList', 'insertOrderedList', 'insertHorizontalRule', 'insertImage',
        'createLink', 'unlink', 'fontName', 'fontSize', 'foreColor', 'formatBlock',
        'justifyLeft', 'justifyCenter', 'justifyRight', 'justifyFull', 'selectAll'];

    function selection() { return document.getSelection(); }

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

    function caretCell() {
        const r = currentRange();
        return r ? closestIn(r.startContainer, 'td,th') : null;
    }

    function caretTable() {
        const t = selectedTable();
        if (t)
            return t;
        const r = currentRange();
        return r ? closestIn(r.startContainer, 'table') : null;
    }

    // The cells a selection covers within one table; one cell for a caret.
    function selectedCells() {
        const r = currentRange();
        if (!r)
            return [];
        const first = closestIn(r.startContainer, 'td,th');
        const last = closestIn(r.endContainer, 'td,th');
        if (!first)
            return [];
        if (!last || first === last || first.closest('table') !== last.closest('table'))
            return [first];
        return Array.from(first.closest('table').querySelectorAll('td,th'))
            .filter((c) => c.closest('table') === first.closest('table') && r.intersectsNode(c));
    }

    function columnCount(table) {
        let n = 0;
        for (const row of table.rows) {
            let c = 0;
            for (const cell of row.cells)
                c += cell.colSpan;
            n = Math.max(n, c);
        }
        return n;
    }

    function columnIndex(cell) {
        let c = 0;
        for (const x of cell.parentElement.cells) {
            if (x === cell)
                return c;
            c += x.colSpan;
        }
        return c;
    }

    function cellAtColumn(row, col) {
        let c = 0;
        for (const x of row.cells) {
            if (col < c + x.colSpan)
                return x;
            c += x.colSpan;
        }
        return null;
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
        const cell = caretCell();
        const table = caretTable();
        const cells = selectedCells();
        const sameRow = cells.length > 1 && cells.every((c) => c.parentElement === cells[0].parentElement);
        const inCell = editable && !!cell;
        const tableStatus = (on) => (editable && on ? 3 : 1);
        st.insertTable = tableStatus(true);
        st.insertRow = st.insertColumn = st.insertCell = st.splitCell = tableStatus(inCell);
        st.deleteRows = st.deleteColumns = st.deleteCells = tableStatus(inCell);
        st.mergeCells = tableStatus(sameRow);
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
            inputs: inputs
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
        dirty = true;
        ++changes;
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

    // execCommand('insertHTML') drops comments or moves them out of place
    // (and splits paragraphs around them), yet tag blocks mark their ends
    // with comments; so the fragment goes in through a range.
    function insertHtml(html) {
        if (!document.body)
            return;
        collapseToStart();
        const r = selection().getRangeAt(0);
        const fragment = r.createContextualFragment(html);
        const last = fragment.lastChild;
        r.insertNode(fragment);
        if (last) {
            const after = document.createRange();
            after.setStartAfter(last);
            after.collapse(true);
            selection().removeAllRanges();
            selection().addRange(after);
        }
        changed();
    }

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

    function applyTableAttrs(t, a) {
        setOrRemove(t, 'width', a.Width ? a.Width + (a.WidthInPercent ? '%' : '') : '');
        setOrRemove(t, 'align', alignNames[a.Align] || '');
        setOrRemove(t, 'border', String(a.BorderSize));
        setOrRemove(t, 'bordercolor', a.BorderColor);
        setOrRemove(t, 'bgcolor', a.BgColor);
        setOrRemove(t, 'background', decodeReferences(a.Background));
        setOrRemove(t, 'cellspacing', String(a.CellSpacing));
        setOrRemove(t, 'cellpadding', String(a.CellPadding));
    }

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

    function removeEmpty(table) {
        for (const row of Array.from(table.rows))
            if (row.cells.length === 0)
                row.remove();
        if (table.rows.length === 0)
            table.remove();
    }

    function setCaption(table, caption) {
        const text = decodeReferences(caption);
        if (text)
            table.createCaption().textContent = text;
        else
            table.deleteCaption();
    }

    // Table commands: rows, columns and cells go in front of the caret's.
    const tableCommands = {
        insertRow() {
            const cell = caretCell();
            const row = cell.parentElement;
            const n = Math.max(1, columnCount(row.closest('table')));
            const added = row.parentElement.insertBefore(document.createElement('tr'), row);
            for (let i = 0; i < n; ++i)
                added.appendChild(newCell(cell));
            placeCaretIn(added.cells[0]);
        },
        insertColumn() {
            const cell = caretCell();
            const col = columnIndex(cell);
            for (const row of cell.closest('table').rows) {
                const at = cellAtColumn(row, col);
                row.insertBefore(newCell(at), at);
            }
        },
        insertCell() {
            const cell = caretCell();
            cell.parentElement.insertBefore(newCell(cell), cell);
        },
        deleteRows() {
            const cells = selectedCells();
            const table = cells[0].closest('table');
            const rows = new Set(cells.map((c) => c.parentElement));
            rows.forEach((row) => row.remove());
            removeEmpty(table);
        },
        deleteColumns() {
            const cells = selectedCells();
            const table = cells[0].closest('table');
            const cols = new Set(cells.map(columnIndex));
            for (const row of Array.from(table.rows)) {
                const doomed = Array.from(cols).map((c) => cellAtColumn(row, c)).filter((c) => c);
                new Set(doomed).forEach((c) => c.remove());
            }
            removeEmpty(table);
        },
        deleteCells() {
            const cells = selectedCells();
            const table = cells[0].closest('table');
            cells.forEach((c) => c.remove());
            removeEmpty(table);
        },
        mergeCells() {
            const cells = selectedCells();
            const first = cells[0];
            for (const c of cells.slice(1)) {
                first.colSpan += c.colSpan;
                const placeholder = c.childNodes.length === 1 && c.firstChild.nodeName === 'BR';
                if (!placeholder)
                    while (c.firstChild)
                        first.appendChild(c.firstChild);
                c.remove();
            }
            placeCaretIn(first);
        },
        splitCell() {
            const cell = caretCell();
            if (cell.colSpan > 1)
                cell.colSpan -= 1;
            cell.parentElement.insertBefore(newCell(cell), cell.nextSibling);
        }
    };

    const api = {
        ready() { return !!document.body; },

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
            const done = document.execCommand(name, false, value === undefined ? null : value);
            scheduleState();
            return done;
        },

        // Repeats the toggle while the list state differs and the toggle is
        // possible (twice at most: a mixed selection may need two).
        setList(name, on) {
            for (let i = 0; i < 2 && document.queryCommandState(name) !== !!on
                 && document.queryCommandEnabled(name); ++i)
                document.execCommand(name, false, null);
            scheduleState();
            return true;
        },

        insertHtml(html) { insertHtml(html); return true; },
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
            return head + document.documentElement.outerHTML;
        },

        bodyHtml() { return document.body ? document.body.innerHTML : ''; },

        inputs() { return inputs; },
        isDirty() { return dirty; },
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
            const t = caretTable();
            if (!t)
                return false;
            const cellLike = t.querySelector('td,th');
            while (t.rows.length > rows && t.rows.length > 0)
                t.deleteRow(t.rows.length - 1);
            while (t.rows.length < rows) {
                const body = t.tBodies.length ? t.tBodies[t.tBodies.length - 1] : t.createTBody();
                body.appendChild(document.createElement('tr'));
            }
            for (const row of t.rows) {
                let n = 0;
                for (const c of row.cells)
                    n += c.colSpan;
                while (n < columns) {
                    row.appendChild(newCell(cellLike));
                    ++n;
                }
                while (n > columns && row.cells.length > 0) {
                    n -= row.cells[row.cells.length - 1].colSpan;
                    row.deleteCell(row.cells.length - 1);
                }
            }
            setCaption(t, caption);
            removeEmpty(t);
            changed();
            return true;
        },

        applyTableAttrs(a) {
            const t = caretTable();
            if (!t)
                return false;
            applyTableAttrs(t, a);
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
            applyCellAttrs(c, a);
            changed();
            return true;
        },

        insertTable(rows, columns, caption, tableAttrs, cellAttrs) {
            const t = document.createElement('table');
            applyTableAttrs(t, tableAttrs);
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
            // The engine's insertion splits a paragraph around the table
            // and can be undone; a table carries no comments to lose.
            t.setAttribute('data-pelora-new', '');
            collapseToStart();
            document.execCommand('insertHTML', false, t.outerHTML);
            const added = document.querySelector('table[data-pelora-new]');
            if (added) {
                added.removeAttribute('data-pelora-new');
                if (added.rows.length && added.rows[0].cells.length)
                    placeCaretIn(added.rows[0].cells[0]);
            }
            changed();
            return true;
        }
    };

    window.pelora = {
        call(list) { return api[list[0]].apply(null, list.slice(1)); }
    };

    document.designMode = 'on';
    // Bold and the like write <b>, <i> and <u>, as blog servers expect.
    document.execCommand('styleWithCSS', false, false);
    document.addEventListener('selectionchange', scheduleState);
    document.addEventListener('input', (e) => {
        ++inputs;
        changed();
        if (e.inputType === 'insertFromPaste')
            scrollToCaret();
    });

    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.editor;
        bridge.documentReady(location.href);
        scheduleState();
    });
})();
