#!/usr/bin/python3
"""The tries of close-check.sh (see there): close-check.py APP_FOLDER N RUN_FOLDER.

close-check.py --read-status PID reads the status line of the program with
that process id over AT-SPI every 50 ms and prints each new text with the
time it was read.
"""
import os
import random
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
from desktop import Screen, program_on_bus  # noqa: E402

MAIN_TITLE = 'Вельмора 1.0'
QUESTION_TITLE = 'Копия БД'
STATUS = 'БД успешно подключена'


def read_status(pid):
    import gi
    gi.require_version('Atspi', '2.0')
    from gi.repository import Atspi

    def status_bar(node, depth=0):
        try:
            if node.get_role() == Atspi.Role.STATUS_BAR:
                return node
            if depth > 12 or node.get_role() == Atspi.Role.TABLE:
                return None
            for i in range(node.get_child_count()):
                found = status_bar(node.get_child_at_index(i), depth + 1)
                if found:
                    return found
        except Exception:
            pass
        return None

    line = None
    end = time.time() + 90
    while line is None and time.time() < end:
        app = program_on_bus(Atspi, pid)
        line = status_bar(app) if app else None
        if line is None:
            time.sleep(0.05)
    if line is None:
        print('%.3f -' % time.time(), flush=True)
        return
    last = None
    while True:
        try:
            line.clear_cache()  # read from the program every time
            text = line.get_name()
        except Exception as e:
            text = 'error ' + type(e).__name__
        if text != last:
            print('%.3f %s' % (time.time(), text), flush=True)
            last = text
        time.sleep(0.05)


def tries(app, count, run):
    screen = Screen()
    a11y, via_wm = bool(os.environ.get('A11Y')), bool(os.environ.get('WM'))
    spread = float(os.environ.get('SPREAD', '1.4'))

    windows, wait_for = screen.windows, screen.wait_for

    def close(window):
        if via_wm:
            subprocess.run(['wmctrl', '-i', '-c', hex(window.id)])
        else:
            screen.close(window)

    lost = 0
    for i in range(1, count + 1):
        log = open(os.path.join(run, 'program-%d.log' % i), 'w')
        p = subprocess.Popen(['./velmora'], cwd=app, stdout=log, stderr=subprocess.STDOUT)
        window = wait_for(MAIN_TITLE, p.pid, 60)
        status_at = None
        reader = None
        if window and a11y:
            reader = subprocess.Popen([sys.executable, __file__, '--read-status', str(p.pid)],
                                      stdout=subprocess.PIPE, text=True)
            for line in reader.stdout:
                if STATUS in line:
                    status_at = time.time()
                    break
                if line.split(' ', 1)[1].strip() == '-':
                    break
        elif window:
            status_at = time.time() + 1
        delay = random.uniform(0, spread)
        if not status_at:
            outcome = 'no window' if not window else 'no status read'
        else:
            time.sleep(max(0, status_at + delay - time.time()))
            sent = time.time()
            close(window)
            if wait_for(QUESTION_TITLE, p.pid, 14):
                outcome = 'asked after %.3f s' % (time.time() - sent)
            else:
                lost += 1
                shown = ', '.join('%s (0x%x)' % (t, w.id) for t, w in windows(p.pid))
                outcome = 'LOST; its windows: %s' % (shown or 'none')
                if shutil.which('gdb'):
                    with open(os.path.join(run, 'stacks-%d.txt' % i), 'w') as out:
                        subprocess.run(['gdb', '-p', str(p.pid), '-batch', '-ex', 'thread apply all bt'],
                                       stdout=out, stderr=subprocess.STDOUT)
                time.sleep(max(0, sent + 10 - time.time()))
                close(window)
                asked = wait_for(QUESTION_TITLE, p.pid, 14)
                outcome += '; a second close ' + ('asked' if asked else 'was lost too')
                outcome += '; the program ' + ('still runs' if p.poll() is None else 'has ended')
        print(i, '%.3f s after the status' % delay, outcome, flush=True)
        if reader:
            reader.kill()
            reader.wait()
        p.kill()
        p.wait()
    print('lost %d of %d' % (lost, count), flush=True)


if __name__ == '__main__':
    if sys.argv[1] == '--read-status':
        read_status(int(sys.argv[2]))
    else:
        tries(sys.argv[1], int(sys.argv[2]), sys.argv[3])
