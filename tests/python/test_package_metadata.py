"""The package's metadata as pip and PyPI see it: the METADATA that the build
backend writes for the wheel (its metadata hook, which does not compile)."""
import email.parser
import re
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

HOOK = """
import sys
from scikit_build_core.build import prepare_metadata_for_build_wheel
print(prepare_metadata_for_build_wheel(sys.argv[1]))
"""


@pytest.fixture(scope="module")
def metadata(tmp_path_factory):
    pytest.importorskip("scikit_build_core")
    out = tmp_path_factory.mktemp("metadata")
    done = subprocess.run([sys.executable, "-c", HOOK, str(out)], cwd=ROOT, capture_output=True, text=True,
                          timeout=120)
    assert done.returncode == 0, done.stderr
    dist_info = out / done.stdout.strip().splitlines()[-1]
    return email.parser.Parser().parsestr((dist_info / "METADATA").read_text(encoding="utf-8")), dist_info


def test_the_licence_is_named_and_shipped(metadata):
    fields, dist_info = metadata
    assert fields["License-Expression"] == "BSD-3-Clause"
    # An SPDX expression may not be combined with licence classifiers.
    assert not [c for c in fields.get_all("Classifier") if c.startswith("License ::")]
    assert sorted(fields.get_all("License-File")) == ["LICENSE", "NOTICE"]
    for name in ("LICENSE", "NOTICE"):
        assert (dist_info / "licenses" / name).read_bytes() == (ROOT / name).read_bytes()
    licence = (ROOT / "LICENSE").read_text(encoding="utf-8")
    assert licence.startswith("BSD 3-Clause License\n\nCopyright (c) 2026, the orvane developers\n")
    assert "3. Neither the name of the copyright holder nor the names of its" in licence
    # the third-party data keeps its own licences
    notice = (ROOT / "NOTICE").read_text(encoding="utf-8")
    assert "Copyright (c) 2008, Frances Y. Kuo and Stephen Joe" in notice and "Apache License" in notice


def test_the_classifiers_say_what_is_built_and_tested(metadata):
    fields, _ = metadata
    classifiers = set(fields.get_all("Classifier"))
    assert {
        "Intended Audience :: Financial and Insurance Industry",
        "Intended Audience :: Science/Research",
        "Operating System :: POSIX :: Linux",
        "Programming Language :: C++",
        "Programming Language :: Python :: 3",
        "Topic :: Office/Business :: Financial",
        "Topic :: Scientific/Engineering :: Mathematics",
    } <= classifiers
    assert not [c for c in classifiers if c.startswith("Operating System ::") and "Linux" not in c]
    # The interpreter running these tests is one that is tested, so the classifiers must name its version;
    # and no named version may fall below the floor.
    floor = re.fullmatch(r">=3\.(\d+)", fields["Requires-Python"])
    assert floor, fields["Requires-Python"]
    named = [c for c in classifiers if re.fullmatch(r"Programming Language :: Python :: 3\.\d+", c)]
    minors = sorted(int(c.rsplit(".", 1)[1]) for c in named)
    assert sys.version_info.minor in minors, f"the tests run on 3.{sys.version_info.minor}: name it in the classifiers"
    assert minors[0] == int(floor.group(1)), (minors, fields["Requires-Python"])


def test_name_version_keywords_and_dependencies(metadata):
    import orvane

    fields, _ = metadata
    assert fields["Name"] == "orvane"
    assert fields["Version"] == orvane.__version__
    assert fields.get_all("Requires-Dist") == ["numpy"]
    assert "quantitative finance" in fields["Keywords"].split(",")
    assert fields["Description-Content-Type"] == "text/markdown"
    assert fields.get_payload().strip() == (ROOT / "README.md").read_text(encoding="utf-8").strip()
