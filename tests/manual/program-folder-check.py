"""Manual check (not part of CI) of the program's own folder and of where Qt
takes its plugins from: see program-folder-check.sh.
program-folder-check.py BUILD PLUGIN N RUN BUS"""
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Screen  # noqa: E402

MAIN_TITLE = 'Вельмора 1.0'
TAB_SETTINGS = (520, 12)
SAVE_BUTTON = (694, 212)
CP1251 = bytes.fromhex('d1eaebe0e420abf1f2e0f0fbe9bb')  # "Склад «старый»" in cp1251
NOBODY = 65534


def lookalike(name):
    """The bytes Qt names a folder by when its name is not UTF-8: a U+FFFD for each byte."""
    out = b''
    for byte in name:
        out += bytes([byte]) if byte < 0x80 else '\ufffd'.encode()
    return out


def program(build, folder):
    os.makedirs(folder, exist_ok=True)
    for name in ('velmora', 'Korvane.mdb', 'libvelmora_like.so'):
        shutil.copy(os.path.join(build, name).encode(), os.path.join(folder, name.encode()))
    os.chmod(folder, 0o755)


def plant(folder, plugin, conf_to=None):
    os.makedirs(os.path.join(folder, b'platformthemes'), exist_ok=True)
    shutil.copy(plugin, os.path.join(folder, b'platformthemes', b'libvelmora_marking.so'))
    if conf_to:
        with open(os.path.join(folder, b'qt.conf'), 'wb') as f:
            f.write(b'[Paths]\nPlugins=' + conf_to + b'\n')


def start(args, cwd, env, user=None):
    full = dict(os.environ, **env)
    if user is not None:
        args = ['setpriv', '--reuid=%d' % user, '--regid=%d' % user, '--clear-groups'] + args
    return subprocess.Popen(args, cwd=cwd, env=full, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)


def other_windows(screen, pid):
    return sorted(t for t, _ in screen.windows(pid) if t != MAIN_TITLE)


def end(p):
    if p.poll() is None:
        p.kill()
    p.wait()


def click(screen, window, place):
    window.configure(x=0, y=0)
    screen.d.sync()
    subprocess.run(['xdotool', 'mousemove', '--sync', str(place[0]), str(place[1]), 'click', '1'])


def case_loader(screen, build, run, env, plugin):
    app = os.path.join(run, 'папка программы').encode()
    program(build, app)
    with open(os.path.join(app, b'Settings.ini'), 'wb') as f:
        f.write(('[Main]\r\nBase_Path=%s/\r\nBUP=0\r\n' % app.decode()).encode())
    loader = subprocess.run(['readlink', '-f', '/lib64/ld-linux-x86-64.so.2'], capture_output=True,
                            text=True).stdout.strip()
    loader_folder = os.path.dirname(loader)
    before = set(os.listdir(loader_folder))
    p = start([loader, './velmora'], app, env)
    window = screen.wait_for(MAIN_TITLE, p.pid, 30)
    if not window:
        shown = sorted(t for t, _ in screen.windows(p.pid))
        end(p)
        new = sorted(set(os.listdir(loader_folder)) - before)
        return 'no main window; windows shown: %s; new in %s: %s' % (shown or 'none', loader_folder, new or 'nothing')
    time.sleep(3)  # the start-up check and its status
    boxes = other_windows(screen, p.pid)
    click(screen, window, TAB_SETTINGS)
    time.sleep(1)
    click(screen, window, SAVE_BUTTON)
    time.sleep(3)  # IND half a second after the press, then the check
    boxes += other_windows(screen, p.pid)
    end(p)
    written = open(os.path.join(app, b'Settings.ini'), 'rb').read()
    new = sorted(set(os.listdir(loader_folder)) - before)
    # What a program that took the loader's folder for its own wrote there goes again.
    for name in new:
        if name.lstrip('.').startswith('Settings.ini'):
            os.unlink(os.path.join(loader_folder, name))
    return 'boxes %s; Settings.ini beside the program %s; new in %s: %s' % (
        boxes or 'none', 'holds IND' if b'IND=' in written else 'unchanged', loader_folder, new or 'nothing')


def case_lookalike(screen, build, run, env, plugin):
    disk = os.path.join(run, 'старый диск').encode()
    real = os.path.join(disk, CP1251)
    program(build, real)
    elsewhere = os.path.join(run, 'подставные модули').encode()
    plant(elsewhere, plugin)
    qt = subprocess.run(['qtpaths6', '--plugin-dir'], capture_output=True).stdout.strip() or \
        b'/usr/lib/x86_64-linux-gnu/qt6/plugins'
    if not os.path.exists(os.path.join(elsewhere, b'platforms')):
        os.symlink(os.path.join(qt, b'platforms'), os.path.join(elsewhere, b'platforms'))
    plant(os.path.join(disk, lookalike(CP1251)), plugin, elsewhere)
    working = os.path.join(run, 'рабочая папка').encode()
    plant(working, plugin, elsewhere)
    mark = os.path.join(run, 'отметки-lookalike')
    if os.path.exists(mark):
        os.unlink(mark)
    p = start([os.path.join(real, b'velmora')], working,
              dict(env, XDG_CURRENT_DESKTOP='ubuntu:GNOME', VELMORA_TEST_PLUGIN_MARK=mark))
    window = screen.wait_for(MAIN_TITLE, p.pid, 30)
    time.sleep(2)
    end(p)
    loaded = open(mark).read().splitlines() if os.path.exists(mark) else []
    return '%s; plugins loaded: %s' % ('window' if window else 'NO WINDOW', loaded or 'none')


def case_locked(screen, build, run, env, plugin):
    app = os.path.join(run, 'папка программы').encode()
    program(build, app)
    users = os.path.join(run, 'модули пользователя').encode()
    plant(users, plugin)
    working = os.path.join(run, 'рабочая папка nobody').encode()
    os.makedirs(working, exist_ok=True)
    os.chmod(working, 0o755)
    os.chown(working, NOBODY, NOBODY)
    p = start([os.path.join(app, b'velmora')], working,
              dict(env, QT_PLUGIN_PATH=users.decode(), VELMORA_TEST_PLUGIN_FOLDER=working.decode(),
                   VELMORA_TEST_PLUGIN_ACT='lock', XDG_CURRENT_DESKTOP='ubuntu:GNOME', XDG_RUNTIME_DIR='/tmp',
                   HOME='/tmp'), NOBODY)
    window = screen.wait_for(MAIN_TITLE, p.pid, 30)
    time.sleep(2)
    running = p.poll() is None
    code = p.returncode
    end(p)
    locked = os.stat(working).st_mode & 0o777 == 0
    os.chmod(working, 0o755)
    return '%s, %s (working folder %s)' % ('window' if window else 'NO WINDOW',
                                           'running' if running else 'ENDED with %s' % code,
                                           'locked meanwhile' if locked else 'not locked')


def case_killed(screen, build, run, env, plugin):
    app = os.path.join(run, 'Склад; копия').encode()
    program(build, app)
    temporary = os.path.join(run, 'временные').encode()
    os.makedirs(temporary, exist_ok=True)
    runtime = os.path.join(run, 'runtime')
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    p = start([os.path.join(app, b'velmora')], run, dict(env, TMPDIR=temporary.decode(), XDG_RUNTIME_DIR=runtime))
    window = screen.wait_for(MAIN_TITLE, p.pid, 30)
    time.sleep(2)  # the start-up check has connected
    end(p)
    left = os.listdir(temporary)
    for name in left:
        subprocess.run(['rm', '-rf', os.path.join(temporary, name)])
    return '%s; left in the temporary folder: %s' % ('window' if window else 'NO WINDOW', left or 'nothing')


def case_nofolder(screen, build, run, env, plugin):
    app = os.path.join(run, 'папка программы').encode()
    program(build, app)
    p = start(['unshare', '-m', 'sh', '-c', 'mount -t tmpfs none /proc && exec ./velmora'], app, env)
    box = None
    for _ in range(300):
        for pid in subprocess.run(['pgrep', '-P', str(p.pid)], capture_output=True, text=True).stdout.split() + \
                [str(p.pid)]:
            box = screen.wait_for('Ошибка', int(pid), 0.1)
            if box:
                break
        if box or p.poll() is not None:
            break
    if not box:
        end(p)
        return 'NO BOX'
    main = [t for t, _ in screen.windows(p.pid) if t == MAIN_TITLE]
    subprocess.run(['xdotool', 'windowfocus', '--sync', str(box.id)], stderr=subprocess.DEVNULL)
    subprocess.run(['xdotool', 'key', 'Return'])
    try:
        code = p.wait(10)
    except subprocess.TimeoutExpired:
        code = 'still running'
    end(p)
    return 'the box "Ошибка"%s; after ОК: exit %s' % (', and a main window' if main else '', code)


def main():
    build, plugin, n, run, bus = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    env = {'QT_QPA_PLATFORM': 'xcb'}
    if bus == 'on':
        env.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_ACCESSIBILITY='1')
    else:
        env.update(NO_AT_BRIDGE='1', QT_ACCESSIBILITY='0', DBUS_SESSION_BUS_ADDRESS='disabled:')
    screen = Screen()
    for name, case in (('loader', case_loader), ('lookalike', case_lookalike), ('locked', case_locked),
                       ('killed', case_killed), ('nofolder', case_nofolder)):
        if os.environ.get('CASES') and name not in os.environ['CASES'].split(','):
            continue
        for i in range(1, n + 1):
            where = os.path.join(run, '%s-%s-%s-%d' % (build.strip('/').replace('/', '_'), bus, name, i))
            os.makedirs(where)
            os.chmod(where, 0o755)
            print('%s, bus %s, %s, try %d: %s' % (build, bus, name, i, case(screen, build, where, env, plugin)),
                  flush=True)


main()
