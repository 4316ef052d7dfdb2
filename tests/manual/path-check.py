"""Manual check (not part of CI) of where the program's paths lead, in the
real window: see path-check.sh."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Screen  # noqa: E402

MAIN_TITLE = 'Вельмора 1.0'
CP1251 = bytes.fromhex('d1eaebe0e420abf1f2e0f0fbe9bb')  # "Склад «старый»" in cp1251


def settings(app, text):
    with open(os.path.join(app, 'Settings.ini'), 'wb') as f:
        f.write(text.encode().replace(b'\n', b'\r\n'))


def press_enter(window):
    subprocess.run(['xdotool', 'windowfocus', '--sync', str(window.id)], stderr=subprocess.DEVNULL)
    subprocess.run(['xdotool', 'key', 'Return'])


def deep_folders(root, size):
    """Folders named "папка" nested in `root` until the path is `size` bytes long."""
    os.makedirs(root, exist_ok=True)
    name = 'папка'.encode()
    path = root.encode()
    fd = os.open(root, os.O_RDONLY)
    while len(path) + 1 + len(name) <= size - 1:
        os.mkdir(name, dir_fd=fd)
        inner = os.open(name, os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = inner
        path += b'/' + name
    os.close(fd)
    return path.decode()


def long_base_path(screen, app, run, program, count):
    for size in (32 * 1024, 128 * 1024):
        root = os.path.join(run, 'глубоко %d' % size)
        deep = deep_folders(root, size)
        settings(app, '[Main]\nBase_Path=%s/\nBUP=0\nIND=0\n' % deep)
        for i in range(1, count + 1):
            started = time.time()
            p = subprocess.Popen([program], cwd=app, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
            box = screen.wait_for('Ошибка', p.pid, 600)
            took = time.time() - started
            print('%s, %d KB Base_Path, try %d: %s' % (os.path.basename(program), size // 1024, i,
                  'the "too long" box after %.2f s' % took if box else 'no box in 600 s'), flush=True)
            p.kill()
            p.wait()
        subprocess.run(['rm', '-rf', root])


def undecoded_folder(screen, app, run, program, count):
    w = os.path.join(run, 'старый диск «Д»').encode()
    real = w + b'/' + CP1251
    # Where the name read as Qt reads it (a U+FFFD for each byte) would lead.
    lookalike = w + b'/' + CP1251.decode('utf-8', 'replace').encode()
    os.makedirs(real + '/копии'.encode(), exist_ok=True)
    os.makedirs(lookalike + '/копии'.encode(), exist_ok=True)
    shutil.copy(os.path.join(app, 'Korvane.mdb').encode(), real + b'/Korvane.mdb')
    link = w + b'/' + 'диск «Д»'.encode()
    if not os.path.islink(link):
        os.symlink(real, link)
    settings(app, '[Main]\nBase_Path=%s/\nBackup_Path=%s/копии\nBUP=1\nIND=0\n' % (link.decode(), link.decode()))
    for i in range(1, count + 1):
        p = subprocess.Popen([program], cwd=app, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        window = screen.wait_for(MAIN_TITLE, p.pid, 60)
        outcome = 'no window'
        if window:
            time.sleep(2)  # the start-up's status
            screen.close(window)
            question = screen.wait_for('Копия БД', p.pid, 14)
            outcome = 'no question'
            if question:
                press_enter(question)
                end = time.time() + 30
                outcome = 'no outcome box'
                while time.time() < end:
                    titles = [t for t, _ in screen.windows(p.pid)]
                    if 'Успешно' in titles or 'Ошибка' in titles:
                        outcome = 'box "%s"' % ('Успешно' if 'Успешно' in titles else 'Ошибка')
                        break
                    time.sleep(0.05)
        copies = [n for n in os.listdir(real + '/копии'.encode()) if n.endswith(b'_Tumrik_Backup.mdb')]
        beside = os.listdir(lookalike + '/копии'.encode())
        print('%s, cp1251 folder through a link, try %d: %s; copies in the cp1251 folder %d, in the U+FFFD folder %d'
              % (os.path.basename(program), i, outcome, len(copies), len(beside)), flush=True)
        for n in copies:
            os.remove(real + '/копии/'.encode() + n)
        for n in beside:
            os.remove(lookalike + '/копии/'.encode() + n)
        p.kill()
        p.wait()
        time.sleep(1)  # a second apart: another stamp


if __name__ == '__main__':
    app, count, run = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    screen = Screen()
    for program in sys.argv[4:]:
        long_base_path(screen, app, run, program, count)
        undecoded_folder(screen, app, run, program, count)
