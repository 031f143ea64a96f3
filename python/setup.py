"""The extension module, the plug-in and the host library, built by the project's CMake build.

setuptools builds nothing itself: build_ext configures the project (the folder above this one) in
Release, in a temporary folder outside the source tree (so that no CMake cache is left in the
checkout to break a copy or a move of it), builds the package target, and lays the package out with
CMake's own install rules (component "python": the extension, ASI.so and the host library, found
through the run path $ORIGIN, and the Python files) into the wheel's tree.
"""

import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # The folder the extension goes in is the package's folder of the wheel's tree.
        prefix = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent.parent
        # ASI_CMAKE_BUILD_DIR names a build folder configured already (CI's release build), whose
        # package target is then brought up to date rather than the project compiled once more.
        given = os.environ.get("ASI_CMAKE_BUILD_DIR")
        if given:
            self.build_and_install(pathlib.Path(given).resolve(), prefix)
            return
        with tempfile.TemporaryDirectory(prefix="asi-cmake-") as build:
            build = pathlib.Path(build)
            configure = ["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                         "-DASI_BUILD_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
                         f"-DCMAKE_TOOLCHAIN_FILE={SOURCE / 'cmake' / 'PreferClang.cmake'}"]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            subprocess.run(configure, check=True)
            self.build_and_install(build, prefix)

    @staticmethod
    def build_and_install(build, prefix):
        subprocess.run(["cmake", "--build", str(build), "--target", "asi_python", "--parallel",
                        str(os.cpu_count() or 1)], check=True)
        if not any((build / "python" / "asi").glob("_asi*")):
            sys.exit(f"the CMake build made no extension module in {build / 'python' / 'asi'}: see its configure "
                     f"output above for what it lacks")
        subprocess.run(["cmake", "--install", str(build), "--component", "python", "--prefix", str(prefix)],
                       check=True)


setup(ext_modules=[Extension("asi._asi", sources=[])], cmdclass={"build_ext": CMakeBuild})
