"""The extension module, the plug-in and the host library, built by the project's CMake build.

setuptools builds nothing itself: build_ext configures the project (the folder above this one) in
Release, builds the package target, and copies what it laid out in the build tree's python/asi/
(the extension, ASI.so and the host library, found through the run path $ORIGIN) into the wheel.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent.parent


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # ASI_CMAKE_BUILD_DIR names a build folder configured already (CI's release build), whose
        # package target is then brought up to date rather than the project compiled once more.
        given = os.environ.get("ASI_CMAKE_BUILD_DIR")
        build = pathlib.Path(given).resolve() if given else pathlib.Path(self.build_temp).resolve() / "cmake"
        if not given:
            configure = ["cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                         "-DASI_BUILD_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}",
                         f"-DCMAKE_TOOLCHAIN_FILE={SOURCE / 'cmake' / 'PreferClang.cmake'}"]
            if shutil.which("ninja"):
                configure += ["-G", "Ninja"]
            subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "asi_python", "--parallel",
                        str(os.cpu_count() or 1)], check=True)
        built = build / "python" / "asi"
        if not any(built.glob("_asi*")):
            sys.exit(f"the CMake build made no extension module in {built}: see its configure output above "
                     f"for what it lacks")
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        for binary in [*built.glob("_asi*"), *built.glob("*.so"), *built.glob("*.so.*")]:
            shutil.copy2(binary, target / binary.name)


setup(ext_modules=[Extension("asi._asi", sources=[])], cmdclass={"build_ext": CMakeBuild})
