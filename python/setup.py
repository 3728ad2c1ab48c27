"""The package's version is the project's: the VERSION of project() in the
CMakeLists.txt above this folder, or, in an sdist, its PKG-INFO. The build
writes it into tq735/_version.py."""

import re
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py

HERE = Path(__file__).resolve().parent


def project_version() -> str:
    cmake = HERE.parent / "CMakeLists.txt"
    if cmake.is_file():
        found = re.search(r"^project\(\s*TQ735\s+VERSION\s+([0-9][0-9.]*)\b",
                          cmake.read_text(encoding="utf-8"), re.MULTILINE)
        if found:
            return found.group(1)
    pkg_info = HERE / "PKG-INFO"
    if pkg_info.is_file():
        found = re.search(r"^Version:\s*(\S+)", pkg_info.read_text(encoding="utf-8"), re.MULTILINE)
        if found:
            return found.group(1)
    raise RuntimeError(f"no project version: neither {cmake} nor {pkg_info} gives one")


VERSION = project_version()


class BuildWithVersion(build_py):
    def run(self) -> None:
        super().run()
        target = Path(self.build_lib) / "tq735" / "_version.py"
        target.write_text(f'"""Written by the build."""\n__version__ = "{VERSION}"\n',
                          encoding="utf-8")


setup(version=VERSION, cmdclass={"build_py": BuildWithVersion})
