"""The packages hold what they must, and lintian finds no error or warning."""
import os
import subprocess
import tempfile
import unittest

from packagetest import APP_ID, PACKAGES, PROJECT_VERSION, contents, deb, multiarch

ARCH = multiarch()
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

REQUIRED = {
    "vemra-calculator": [
        "/usr/bin/vemra2-calculator",
        "/usr/bin/vemra-regsvr",
        "/usr/bin/vemra-automate",
        f"/usr/lib/{ARCH}/vemra/libVEMRACore.so",
        f"/usr/lib/{ARCH}/vemra/libVEMRACore.tlb",
        f"/usr/lib/{ARCH}/vemra/libvemra_com.so",
        f"/usr/share/applications/{APP_ID}.desktop",
        f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
        f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
        *[f"/usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES],
        "/usr/share/man/man1/vemra2-calculator.1.gz",
        "/usr/share/man/man1/vemra-regsvr.1.gz",
        "/usr/share/man/man1/vemra-automate.1.gz",
        "/usr/share/doc/vemra-calculator/copyright",
    ],
    "vemra-tools": [
        "/usr/bin/vemra",
        "/usr/share/man/man1/vemra.1.gz",
        "/usr/share/doc/vemra-tools/copyright",
    ],
    "libvemra1": [
        f"/usr/lib/{ARCH}/libvemra.so.1",
        "/usr/share/doc/libvemra1/copyright",
    ],
    "libvemra-dev": [
        "/usr/include/vemra.h",
        "/usr/include/vemra_version.h",
        f"/usr/lib/{ARCH}/libvemra.so",
        f"/usr/lib/{ARCH}/pkgconfig/vemra.pc",
        f"/usr/lib/{ARCH}/cmake/vemra/vemraConfig.cmake",
    ],
    "vemra-fhir": [
        "/lib/systemd/system/vemra-fhir.service",
        "/etc/default/vemra-fhir",
        "/usr/share/doc/vemra-fhir/copyright",
    ],
    "vemra-libreoffice": [
        *[f"/usr/lib/libreoffice/share/extensions/vemra/{name}"
          for name in ("META-INF/manifest.xml", "description.xml", "CalcAddIns.xcu", "vemra_calc.py", "vemra.rdb")],
        "/usr/share/doc/vemra-libreoffice/copyright",
    ],
}

# Files that belong elsewhere: a bare tool name in /usr/bin could meet
# another package's program, and no package carries the build's test files.
FORBIDDEN = ["/usr/bin/regsvr", "/usr/bin/automate", "/usr/lib/debug/"]


def field(package, name):
    return subprocess.run(["dpkg-deb", "-f", deb(package), name], check=True, capture_output=True,
                          text=True).stdout.strip()


class PackageContents(unittest.TestCase):
    def test_each_package_holds_its_files(self):
        for package, paths in REQUIRED.items():
            with self.subTest(package=package):
                files = set(contents(package))
                self.assertEqual([p for p in paths if p not in files], [])
                self.assertEqual([p for p in files for f in FORBIDDEN if p.startswith(f)], [])

    def test_no_file_is_in_two_packages(self):
        seen = {}
        for package in PACKAGES:
            for path in contents(package):
                if not path.endswith("/"):
                    self.assertNotIn(path, seen, f"{path} in {package} and {seen.get(path)}")
                    seen[path] = package

    def test_library_dependencies_come_from_the_binaries(self):
        # dpkg-shlibdeps names the libraries the programs link: the calculator
        # needs Qt's widgets and MINPACK, the C library only MINPACK and libc.
        cases = [
            ("vemra-calculator", ["libqt6widgets6", "libcminpack1", "libc6"]),
            ("vemra-tools", ["libqt6svg6", "libcminpack1"]),
            ("libvemra1", ["libcminpack1", "libc6"]),
            # The functions load the system's libvemra through the office's Python.
            ("vemra-libreoffice", ["libvemra1 (>= ", "python3-uno", "libreoffice-calc | libreoffice-calc-nogui"]),
        ]
        for package, needed in cases:
            with self.subTest(package=package):
                depends = field(package, "Depends")
                self.assertEqual([n for n in needed if n not in depends], [], depends)

    def test_fhir_service_is_installed_disabled_and_not_started(self):
        with tempfile.TemporaryDirectory() as scripts:
            subprocess.run(["dpkg-deb", "-e", deb("vemra-fhir"), scripts], check=True)
            with open(os.path.join(scripts, "postinst"), encoding="utf-8") as script:
                postinst = script.read()
            # Nothing starts it; an upgrade keeps only what the administrator enabled.
            self.assertNotIn("deb-systemd-invoke", postinst)
            self.assertNotIn("was-enabled defaults to true", postinst)
            self.assertIn("if deb-systemd-helper debian-installed 'vemra-fhir.service'", postinst)
            with open(os.path.join(scripts, "conffiles"), encoding="utf-8") as listed:
                conffiles = listed.read().split()
            self.assertIn("/etc/default/vemra-fhir", conffiles)
        self.assertIn("vemra-tools", field("vemra-fhir", "Depends"))

    def test_versions_are_the_project_version(self):
        versions = {package: field(package, "Version") for package in PACKAGES}
        self.assertEqual(set(versions.values()), {PROJECT_VERSION}, versions)
        self.assertIn(f"libvemra1 (= {versions['libvemra-dev']})", field("libvemra-dev", "Depends"))


class PackageChecks(unittest.TestCase):
    def test_lintian_reports_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", *[deb(p) for p in PACKAGES]],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_desktop_files_are_valid(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", deb("vemra-calculator"), root], check=True)
            cases = [
                ("desktop entry", ["desktop-file-validate", f"{root}/usr/share/applications/{APP_ID}.desktop"]),
                ("metainfo", ["appstreamcli", "validate", "--no-net", f"{root}/usr/share/metainfo/{APP_ID}.metainfo.xml"]),
            ]
            for name, command in cases:
                with self.subTest(name):
                    result = subprocess.run(command, capture_output=True, text=True)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertNotIn("error", result.stdout.lower())

    def test_manual_pages_format_cleanly(self):
        with tempfile.TemporaryDirectory() as root:
            for package in ("vemra-calculator", "vemra-tools"):
                subprocess.run(["dpkg-deb", "-x", deb(package), root], check=True)
            pages = sorted(os.listdir(f"{root}/usr/share/man/man1"))
            self.assertEqual(pages, ["vemra-automate.1.gz", "vemra-regsvr.1.gz", "vemra.1.gz",
                                     "vemra2-calculator.1.gz"])
            for page in pages:
                with self.subTest(page):
                    result = subprocess.run(["man", "--warnings", "-l", "-Tutf8", "-Z", f"{root}/usr/share/man/man1/{page}"],
                                            capture_output=True, text=True, env={**os.environ, "MANROFFSEQ": ""})
                    self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()
