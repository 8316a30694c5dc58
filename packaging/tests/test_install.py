"""The packages installed into a throwaway root, used there by a user with an empty home, then removed.

Nothing on the machine changes: the packages are unpacked with dpkg-deb into a temporary folder, the
calculator package's maintainer scripts run with DPKG_ROOT pointing at it (so its registration goes to
the machine-wide registry file below that root), and the programs run from there with HOME and the XDG
folders in another temporary folder. LibreOffice takes the Calc functions from the root's bundled
extensions folder, which it is pointed at, and keeps its profile in that home.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

from packagetest import PACKAGES, contents, deb, multiarch

MACHINE_REGISTRY = "/var/lib/vemra/registry.reg"
SYSTEM_PATH = "/usr/bin:/bin"
# Where LibreOffice takes the extensions it offers every user.
CALC_EXTENSIONS = "/usr/lib/libreoffice/share/extensions"


class InstalledPackages(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="vemra-install-")
        self.addCleanup(shutil.rmtree, self.temp, True)
        self.root = os.path.join(self.temp, "root")
        self.scripts = os.path.join(self.temp, "scripts")
        os.mkdir(self.root)
        # The folders every Debian system has, which no package removes.
        self.base_folders = ["var", "var/lib"]
        os.makedirs(os.path.join(self.root, "var/lib"))
        for package in PACKAGES:
            subprocess.run(["dpkg-deb", "-x", deb(package), self.root], check=True)
        subprocess.run(["dpkg-deb", "-e", deb("vemra-calculator"), self.scripts], check=True)
        home = os.path.join(self.temp, "home")
        os.mkdir(home)
        self.home = home
        self.user_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": self.private_folder("runtime"),
            "LANG": "C.UTF-8",
            # The root stands for /: its machine-wide registry file is the one to read.
            "VEMRA_MACHINE_REGISTRY": self.rooted(MACHINE_REGISTRY),
        }

    def private_folder(self, name):
        folder = os.path.join(self.temp, name)
        os.mkdir(folder, 0o700)
        return folder

    def rooted(self, path):
        return self.root + path

    def maintainer_script(self, name, *args):
        result = subprocess.run([os.path.join(self.scripts, name), *args], capture_output=True, text=True,
                                env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DPKG_ROOT": self.root})
        self.assertEqual(result.returncode, 0, f"{name} {args}: {result.stdout}{result.stderr}")

    def run_installed(self, program, *args, **extra_env):
        return subprocess.run([self.rooted("/usr/bin/" + program), *args], capture_output=True, text=True,
                              env={**self.user_env, **extra_env}, timeout=120)

    def remove_files(self):
        """What dpkg does on removal: each package's files go, then its folders that are left empty."""
        folders = []
        for package in PACKAGES:
            for path in contents(package):
                if path.endswith("/"):
                    folders.append(path)
                elif os.path.lexists(self.rooted(path)):
                    os.remove(self.rooted(path))
        for folder in sorted(set(folders), key=len, reverse=True):
            try:
                os.rmdir(self.rooted(folder))
            except OSError:
                pass

    def left_in_root(self):
        return sorted(os.path.relpath(os.path.join(folder, name), self.root)
                      for folder, dirs, files in os.walk(self.root) for name in dirs + files)

    def test_batch_plot_loads_its_installed_module(self):
        cohort = os.path.join(self.temp, "cohort.csv")
        with open(cohort, "w") as text:
            text.write("Glucose,Insulin\n5.0,60\n6.1,85\n")
        plot = os.path.join(self.temp, "cohort.svg")
        result = self.run_installed("vemra", "batch", cohort, "-o", os.path.join(self.temp, "out.csv"),
                                    "--hormone", "insulin", "--plot", plot, QT_QPA_PLATFORM="offscreen")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(plot) as text:
            self.assertIn("<svg", text.read())

    def calc_results(self, *formulas):
        """The formulas computed by LibreOffice with the root's bundled
        extensions and the root's libraries, in a fresh profile of the user's."""
        sheet = os.path.join(self.temp, "sheet.csv")
        with open(sheet, "w") as text:
            text.write("\t".join(formulas) + "\n")
        results = os.path.join(self.temp, "results")
        shutil.rmtree(results, ignore_errors=True)
        profile = "file://" + os.path.join(self.home, "office")
        extensions = "file://" + self.rooted(CALC_EXTENSIONS)
        subprocess.run(["soffice", f"-env:UserInstallation={profile}", f"-env:BUNDLED_EXTENSIONS={extensions}",
                        "--headless", "--infilter=CSV:9,34,76,1,,1033,false,false,false,false,false,-1,true",
                        "--convert-to", "csv:Text - txt - csv (StarCalc):9,34,76,1", "--outdir", results, sheet],
                       check=True, capture_output=True, timeout=300,
                       env={**self.user_env, "LD_LIBRARY_PATH": self.rooted(f"/usr/lib/{multiarch()}"),
                            # The office's Python finds its own home through the first python3 on
                            # the path: the system's, not one this test may run under.
                            "PATH": SYSTEM_PATH})
        with open(os.path.join(results, "sheet.csv")) as text:
            return text.read().strip().split("\t")

    def test_calc_functions_come_and_go_with_their_package(self):
        formulas = ("=VEMRA.PERCENTB(5;60)", "=VEMRA.STATUS(5;500)")
        self.assertEqual(self.calc_results(*formulas), ["102.8", '"insulin out of range 20-400 pmol/l"'])
        shutil.rmtree(self.rooted(CALC_EXTENSIONS + "/vemra"))
        self.assertEqual(self.calc_results(*formulas), ['"#NAME?"', '"#NAME?"'])

    def test_install_use_and_remove(self):
        self.maintainer_script("postinst", "configure")
        registry = self.rooted(MACHINE_REGISTRY)
        with open(registry) as text:
            self.assertIn(self.rooted(f"/usr/lib/{multiarch()}/vemra/libVEMRACore.so"), text.read())
        self.assertEqual(os.stat(registry).st_mode & 0o777, 0o644)
        self.assertEqual(os.stat(os.path.dirname(registry)).st_mode & 0o777, 0o755)

        uses = [
            ("vemra", ["forward", "5.0", "60"], {}, ["102.8", "89.2"]),
            ("vemra-automate", ["VEMRACore.VEMRA", "Glucose=5", "Insulin=60", "PercentB", "PercentS"], {},
             ["PercentB=102.8", "PercentS=89.2"]),
            ("vemra2-calculator", [], {"QT_QPA_PLATFORM": "offscreen", "VEMRA_CALCULATOR_CHECK": "1"},
             ["102.8 89.2 1.1"]),
        ]
        for program, args, extra_env, expected in uses:
            with self.subTest(program=program):
                result = self.run_installed(program, *args, **extra_env)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                for text in expected:
                    self.assertIn(text, result.stdout)
        # The user's registration was never needed.
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local/share/vemra/registry.reg")))

        self.maintainer_script("prerm", "remove")
        self.remove_files()
        self.maintainer_script("postrm", "remove")
        self.assertEqual(self.left_in_root(), self.base_folders)


if __name__ == "__main__":
    unittest.main()
