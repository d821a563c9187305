#!/usr/bin/python3
"""Runs the examples of README.md, taken from README.md itself, so that they cannot drift.

    readme_examples.py CHECK BUILD

A code block of README.md that follows the line "<!-- example: NAME -->" is the example NAME (a
file the user writes: app.c, kovex_st.py, config.xml, or a shell script install.sh); one that
follows "<!-- output: NAME -->" is what example NAME prints. The checks:

    install     install.sh with app.c: installs BUILD into a prefix under a scratch HOME, builds
                app.c through pkg-config and runs it; the program also must not start without
                LD_LIBRARY_PATH
    python      kovex_st.py with use.py and request.py (config.xml), each against its output
    pool        rank_pool.py on the demo's four reviews (from README's demo block)
    dask        rank_dask.py on the same folder: on a local cluster of two worker processes of its
                own, and on the running scheduler of another whose address it is given
    statements  the statements of "Returned texts, standard output, encodings and imports" and
                the numbers of the result document

Every check but install runs on a copy of BUILD's data directory, since imports rewrite it.
Exit status 0 when every example does what README says, 1 otherwise."""
import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = os.path.join(ROOT, 'README.md')
MARK = re.compile(r'^<!-- (example|output): (\S+) -->$')
INDENT = '    '


def blocks():
    """{('example'|'output', name): text} of README's marked indented code blocks."""
    with open(README, encoding='utf-8') as f:
        lines = f.read().split('\n')
    found = {}
    i = 0
    while i < len(lines):
        m = MARK.match(lines[i])
        i += 1
        if not m:
            continue
        while i < len(lines) and not lines[i].strip():
            i += 1
        body = []
        while i < len(lines) and (lines[i].startswith(INDENT) or not lines[i].strip()):
            body.append(lines[i][len(INDENT):])
            i += 1
        while body and not body[-1].strip():
            body.pop()
        key = (m.group(1), m.group(2))
        if key in found:
            sys.exit('README.md holds two blocks marked %s: %s' % key)
        found[key] = '\n'.join(body) + '\n'
    return found


BLOCKS = blocks()
failures = []


def block(kind, name):
    try:
        return BLOCKS[(kind, name)]
    except KeyError:
        sys.exit('README.md holds no block marked "<!-- %s: %s -->"' % (kind, name))


def expect(cond, what):
    if not cond:
        failures.append(what)
        print('FAILED: ' + what)


def write(folder, name, text, encoding='utf-8'):
    path = os.path.join(folder, name)
    with open(path, 'w', encoding=encoding) as f:
        f.write(text)
    return path


def run(args, cwd, env=None, ok=True):
    proc = subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = proc.stdout.decode('utf-8', 'replace')
    if ok and proc.returncode != 0:
        sys.exit('%s failed with status %d:\n%s%s' % (' '.join(args), proc.returncode, out,
                                                     proc.stderr.decode('utf-8', 'replace')))
    return proc, out


def compare(name, got):
    want = block('output', name)
    expect(got == want, '%s prints what README shows\n--- README\n%s--- printed\n%s' % (name, want, got))


class Scratch:
    """A scratch folder holding a copy of the build's data directory (links followed) and
    the environment that points kovex_st.py at it and at the build's library."""

    def __init__(self, build):
        self.dir = tempfile.mkdtemp(prefix='kxreadme.')
        shutil.copytree(os.path.join(build, 'Data'), os.path.join(self.dir, 'Data'), symlinks=False)
        self.env = dict(os.environ, KOVEX_HOME=self.dir,
                        KOVEX_LIB=os.path.join(build, 'lib', 'libkovexsentiment.so.0'))
        write(self.dir, 'kovex_st.py', block('example', 'kovex_st.py'))

    def python(self, name, *args):
        path = write(self.dir, name, block('example', name))
        return run([sys.executable, path] + list(args), self.dir, self.env)[1]

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def check_install(build):
    home = tempfile.mkdtemp(prefix='kxreadme.')
    try:
        os.symlink(os.path.abspath(build), os.path.join(home, 'build'))
        write(home, 'app.c', block('example', 'app.c'))
        script = write(home, 'install.sh', block('example', 'install.sh'))
        env = dict(os.environ, HOME=home)
        env.pop('LD_LIBRARY_PATH', None)
        env.pop('PKG_CONFIG_PATH', None)
        _, out = run(['bash', '-e', script], home, env)
        compare('app.c', out[out.rfind('\n', 0, len(out) - 1) + 1:])
        # The same program without LD_LIBRARY_PATH: the loader does not find the library.
        proc, _ = run(['./app', os.path.join(home, 'kovex-prefix', 'share', 'kovex')], home, env, ok=False)
        err = proc.stderr.decode('utf-8', 'replace')
        expect(proc.returncode != 0 and 'error while loading shared libraries: libkovexsentiment.so.0' in err,
               'without LD_LIBRARY_PATH the program does not start (status %d, %r)' % (proc.returncode, err))
    finally:
        shutil.rmtree(home, ignore_errors=True)


def check_python(build):
    s = Scratch(build)
    try:
        compare('use.py', s.python('use.py'))
        write(s.dir, 'config.xml', block('example', 'config.xml'))
        compare('request.py', s.python('request.py'))
    finally:
        s.close()


def demo_reviews():
    """The reviews of README's demo block (its sentence points), in order."""
    demo = README_TEXT.split('Sentence points', 1)[1].split('\n\n', 1)[0]
    reviews = re.findall(r'^ +[-+][0-9.]+  (\S+)$', demo, re.M)
    if len(reviews) != 4:
        sys.exit('README\'s demo block does not list four reviews: %r' % reviews)
    return reviews


def review_folder(s):
    folder = os.path.join(s.dir, 'reviews')
    os.mkdir(folder)
    for i, text in enumerate(demo_reviews()):
        write(folder, 'review%d.txt' % (i + 1), text)
    return folder


def check_pool(build):
    s = Scratch(build)
    try:
        compare('rank_pool.py', s.python('rank_pool.py', review_folder(s)))
    finally:
        s.close()


def check_dask(build):
    s = Scratch(build)
    try:
        # README: "It prints what rank_pool.py prints.", on a cluster of its own and, given the
        # address of a running scheduler, on that one's workers.
        folder = review_folder(s)
        compare('rank_pool.py', s.python('rank_dask.py', folder))
        from dask.distributed import LocalCluster
        sys.path.insert(0, s.dir)  # the workers import kovex_st.py
        os.environ.update(KOVEX_HOME=s.dir, KOVEX_LIB=s.env['KOVEX_LIB'])
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
            compare('rank_pool.py', s.python('rank_dask.py', folder, cluster.scheduler_address))
    finally:
        s.close()


def check_statements(build):
    s = Scratch(build)
    try:
        sys.path.insert(0, s.dir)
        os.environ.update(KOVEX_HOME=s.dir, KOVEX_LIB=s.env['KOVEX_LIB'])
        os.chdir(s.dir)  # the library's day files go there
        import kovex_st as st
        lib = st._lib
        home = os.fsencode(s.dir)

        def start(code):
            lib.ST_Exit()
            expect(lib.ST_Init(home, code, None) == 1, 'ST_Init on code %d' % code)

        # A returned text outlives the next 10,000 results, half of them from another thread.
        raw = ctypes.CDLL(s.env['KOVEX_LIB']).ST_GetSentencePoint
        raw.restype, raw.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
        st.init()
        first = raw('非常满意'.encode())
        kept = ctypes.string_at(first)
        def results(n):
            for _ in range(n):
                st.sentence_document('还行')

        import threading
        other = threading.Thread(target=results, args=(5000,))
        other.start()
        results(5000)
        other.join()
        expect(ctypes.string_at(first) == kept, 'a returned text stays valid for the next 10,000 results')

        # Sums, unbounded; the point is their balance.
        doc = st.sentence_document('非常满意' * 10)
        expect('<positivepoint>9.00</positivepoint>' in doc and '<polarity>9.00</polarity>' in doc,
               'positivepoint is the sum of the weights: %s' % doc)
        expect(st.point('非常满意' * 10) == 1.0 and st.point('还行') == 1.0, 'only positive words give 1')
        expect(abs(st.point('还行，太贵了') - (0.64 - 0.77) / (0.64 + 0.77)) < 1e-9,
               '(positive + negative) / (positive - negative)')

        # UTF-8 does not cut at the ellipsis; GBK does (below).
        doc = st.object_document('', '手机很好…手机太贵', '手机')
        expect(doc.count('\n<object>') == 1 and '…<object>' in doc, 'UTF-8 content is not cut at the ellipsis: %s' % doc)

        write(s.dir, 'config.xml', block('example', 'config.xml'))
        # A document with another root: "" and the last error.
        write(s.dir, 'other.xml', '<?xml version="1.0"?><Config><eventcategory/></Config>')
        expect(st.config_document('手机', '手机很好', 'other.xml') == '' and
               st.last_error().startswith('Cannot read sentiment configuration file'),
               'another root gives "" and the last error: %r' % st.last_error())

        # A sentence-removal word before the object stays in the clue as word/RemSent.
        doc = st.config_document('', '转发抽奖送手机，质量很好！', 'config.xml')
        expect('\n转发/RemSent抽奖/RemSent送<object>手机</object>' in doc, 'the mark word/RemSent: %s' % doc)

        # Configuration words: trimmed, a word with a blank inside skipped; without the word-removal
        # word, the weighted word inside it is scored.
        write(s.dir, 'plain.xml', '<QVSentiment-Config><eventcategory><category id="1"><brandword> 耳机 \n|a b'
              '</brandword></category></eventcategory></QVSentiment-Config>')
        doc = st.config_document('', '一般来说耳机音质一般。', 'plain.xml')
        expect(doc.count('<result>') == 1 and '<object>耳机</object>' in doc and
               '<neg value="-0.53">一般</neg>来说' in doc, 'brand words trimmed, 一般来说 scored without removal: %s' % doc)

        # Imports: in the caller's encoding; 0 adds, 1 replaces; they persist.
        expect(st.point('走心') == 0.0 and st.point('很好') == 1.0, 'the shipped lexicon: 走心 unweighted, 很好 positive')
        write(s.dir, 'add.txt', '走心 0.1234567\n很好 -0.5\n')
        expect(st.import_dict(os.path.join(s.dir, 'add.txt'), False) == 2, 'ST_ImportUserDict(f, 0) reads 2 entries')
        expect(st.point('走心') == 1.0 and st.point('非常满意') == 1.0 and st.point('很好') == -1.0,
               'ST_ImportUserDict(f, 0) adds, and an entry already there takes the file\'s weight')
        expect('<pos value="0.123457">走心</pos>' in st.sentence_document('走心'),
               'weights are written with six significant digits')
        write(s.dir, 'replace.txt', '走心 0.8\n')
        st.import_dict(os.path.join(s.dir, 'replace.txt'), True)
        expect(st.point('走心') == 1.0 and st.point('非常满意') == 0.0, 'ST_ImportUserDict(f, 1) replaces')
        st.exit()
        st.init()
        expect(st.point('走心') == 1.0 and st.point('非常满意') == 0.0, 'an import persists for the next ST_Init')
        write(s.dir, 'pos.txt', '给力 0.6\n')
        write(s.dir, 'neg.txt', '坑爹 -1.1\n毫不 Neg\n')
        expect(st.senti_dict(os.path.join(s.dir, 'pos.txt'), os.path.join(s.dir, 'neg.txt')) == 3,
               'ST_SentiDictIO reads 3 entries')
        expect(st.point('给力') == 1.0 and st.point('坑爹') == -1.0 and st.point('毫不给力') == -1.0 and
               st.point('走心') == 0.0, 'ST_SentiDictIO replaces the lexicon by its two files')

        # Documents under codes 0, 2, 3 and 5 declare gbk or big5; ElementTree needs str for them.
        import xml.etree.ElementTree as ET
        for code, declared in [(0, 'gbk'), (2, 'big5'), (3, 'gbk'), (5, 'gbk')]:
            start(code)
            doc = lib.ST_GetSentencePoint('good'.encode())
            expect(doc.startswith(b'<?xml version="1.0" encoding="%s"' % declared.encode()),
                   'code %d declares %s: %r' % (code, declared, doc[:60]))
        start(0)
        doc = lib.ST_GetSentencePoint('质量很好'.encode('gbk'))
        try:
            ET.fromstring(doc)
            expect(False, 'ElementTree refuses bytes that declare gbk')
        except Exception as e:  # pyexpat's ValueError
            expect('multi-byte encodings are not supported' in str(e), 'ElementTree refuses gbk: %s' % e)
        root = ET.fromstring(doc.decode('gbk'))
        expect(root.find('result/positivepoint') is not None, 'ElementTree reads the decoded document')
        # GBK content is cut at the ellipsis too; a GBK import file under code 0.
        doc = lib.ST_GetOneObjectResult(b'', '手机给力…手机坑爹'.encode('gbk'), '手机'.encode('gbk')).decode('gbk')
        expect(doc.count('\n<object>') == 2 and '…' not in doc,
               'GBK content is cut at the ellipsis: %s' % doc)
        write(s.dir, 'gbk.txt', '闹心 -0.4\n', encoding='gbk')
        expect(lib.ST_ImportUserDict(os.fsencode(os.path.join(s.dir, 'gbk.txt')), 0) == 1 and
               lib.ST_GetSentimentPoint('闹心'.encode('gbk')) == -1.0, 'a GBK import file under code 0')

        # BIG5 content is cut at the ellipsis too.
        start(2)
        doc = lib.ST_GetOneObjectResult(b'', '手機很好…手機太貴'.encode('big5'), '手機'.encode('big5')).decode('big5')
        expect(doc.count('\n<object>') == 2 and '…' not in doc, 'BIG5 content is cut at the ellipsis: %s' % doc)

        # ST_ProcesDir's lines on standard output, its success line in GBK under code 0.
        lib.ST_Exit()
        folder = os.path.join(s.dir, 'ranked')
        os.mkdir(folder)
        write(folder, 'a.txt', '给力')
        write(folder, 'b.txt', '坑爹')
        for code, encoding in [(1, 'utf-8'), (0, 'gbk'), (2, 'gbk'), (3, 'gbk'), (5, 'gbk')]:
            prog = ('import sys, kovex_st as st; lib = st._lib; lib.ST_Init(sys.argv[1].encode(), %d, None); '
                    'sys.exit(0 if lib.ST_ProcesDir(sys.argv[2].encode()) else 1)' % code)
            proc = subprocess.run([sys.executable, '-c', prog, s.dir, folder], cwd=s.dir, env=s.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            out = proc.stdout
            expect(proc.returncode == 0 and b'BrowseDir Get  2 files,' in out and b'Sort ending  2 files,' in out
                   and b'Finished 0/2\rFinished 1/2\r' in out
                   and out.endswith('系统已成功处理了2篇文档!\n'.encode(encoding)),
                   'ST_ProcesDir under code %d prints its lines: %r' % (code, out))
    finally:
        os.chdir('/')
        s.close()


CHECKS = {'install': check_install, 'python': check_python, 'pool': check_pool, 'dask': check_dask,
          'statements': check_statements}

with open(README, encoding='utf-8') as _f:
    README_TEXT = _f.read()


def main(argv):
    if len(argv) != 3 or argv[1] not in CHECKS:
        sys.exit(__doc__)
    CHECKS[argv[1]](os.path.abspath(argv[2]))
    if failures:
        print('%d README statement(s) do not hold' % len(failures))
        return 1
    print('README.md: the %s examples hold' % argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
