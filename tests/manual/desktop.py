"""What the manual checks here share: the program's windows on the X display
($DISPLAY) and its application on the accessibility bus, both found by its
process id, never by a title alone (a window of another instance would be
taken for this one's)."""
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

    def close(self, window):
        """WM_DELETE_WINDOW, straight to the window, as the window system sends it for the close box."""
        from Xlib import protocol
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=self.protocols,
            data=(32, [self.delete, self.X.CurrentTime, 0, 0, 0])))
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
