"""What the manual checks here share: the program's windows on the X display
($DISPLAY) and its application on the accessibility bus, both found by its
process id, never by a title alone (a window of another instance would be
taken for this one's)."""
import os
import time


class Screen:
    def __init__(self):
        from Xlib import X, display
        self.X = X
        self.d = display.Display()
        self.root = self.d.screen().root
        self.name = self.d.intern_atom('_NET_WM_NAME')
        self.utf8 = self.d.intern_atom('UTF8_STRING')
        self.pid = self.d.intern_atom('_NET_WM_PID')
        self.protocols = self.d.intern_atom('WM_PROTOCOLS')
        self.delete = self.d.intern_atom('WM_DELETE_WINDOW')

    def windows(self, pid, node=None):
        """The program's windows that show: [(title, window)], frames of a window manager looked into."""
        X = self.X
        node = node or self.root
        found = []
        try:
            for w in node.query_tree().children:
                title = w.get_full_property(self.name, self.utf8)
                owner = w.get_full_property(self.pid, X.AnyPropertyType)
                if title and owner and owner.value[0] == pid:
                    if w.get_attributes().map_state == X.IsViewable:
                        found.append((title.value.decode(), w))
                else:
                    found += self.windows(pid, w)
        except Exception:
            pass
        return found

    def wait_for(self, title, pid, seconds):
        end = time.time() + seconds
        while time.time() < end:
            for t, w in self.windows(pid):
                if t == title:
                    return w
            time.sleep(0.05)
        return None

    def server_time(self):
        """The X server's time now: the time of a property change on a window of the check's own."""
        X = self.X
        if not hasattr(self, 'clock_window'):
            self.clock_window = self.root.create_window(-1, -1, 1, 1, 0, X.CopyFromParent, X.InputOnly,
                                                        event_mask=X.PropertyChangeMask, override_redirect=True)
            self.clock_atom = self.d.intern_atom('_CHECK_CLOCK')
        self.clock_window.change_property(self.clock_atom, self.d.intern_atom('STRING'), 8, b'', X.PropModeAppend)
        self.d.flush()
        while True:
            e = self.d.next_event()
            if e.type == X.PropertyNotify and e.window.id == self.clock_window.id:
                return e.time

    def close(self, window, timed=True):
        """WM_DELETE_WINDOW, straight to the window, as a window manager sends it for the close box
        clicked now: with the time of the click, or (not `timed`) with CurrentTime, as some window
        managers send it for their close key."""
        from Xlib import protocol
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=self.protocols,
            data=(32, [self.delete, self.server_time() if timed else self.X.CurrentTime, 0, 0, 0])))
        self.d.flush()


def program_on_bus(Atspi, pid):
    """The application of that process on the accessibility bus, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def results_table(path, titles, first_width=40):
    """Prints the counts of every run in the RESULTS file at `path` (lines of build, bus, case,
    tries held, tries, set-ups failed) as one table: a line per case (titled from `titles`), a
    column per build and bus."""
    rows = {}
    columns = []
    with open(path) as f:
        for line in f:
            build, bus, case, held, done, setup_failed = line.rstrip('\n').split('\t')
            column = '%s, bus %s' % (build, bus)
            if column not in columns:
                columns.append(column)
            h, d, s = rows.setdefault(case, {}).get(column, (0, 0, 0))
            rows[case][column] = (h + int(held), d + int(done), s + int(setup_failed))
    if not columns:
        return
    width = max(22, max(len(c) for c in columns) + 2)
    print('case'.ljust(first_width) + ''.join(c.rjust(width) for c in columns))
    for case in sorted(rows, key=lambda c: (len(c), c)):
        cells = []
        for c in columns:
            if c in rows[case]:
                h, d, s = rows[case][c]
                cells.append(('%d/%d' % (h, d) + (' (+%d setup)' % s if s else '')).rjust(width))
            else:
                cells.append('-'.rjust(width))
        print(('%s %s' % (case, titles.get(case, '')))[:first_width - 1].ljust(first_width) + ''.join(cells))


def case_counted(results, case, title, held, done, setup_failed):
    """Keeps a case's counts in `results` and says them."""
    results[case] = (held, done, setup_failed)
    print('case %s (%s): held %d of %d%s' % (case, title, held, done,
                                               ', %d setup failed' % setup_failed if setup_failed else ''),
          flush=True)


def append_results(results, build, bus):
    """Appends the counts of every case to the RESULTS file, where one is named."""
    path = os.environ.get('RESULTS')
    if not path:
        return
    with open(path, 'a') as f:
        for case, (held, done, setup_failed) in results.items():
            f.write('%s\t%s\t%s\t%d\t%d\t%d\n' % (build, bus, case, held, done, setup_failed))
