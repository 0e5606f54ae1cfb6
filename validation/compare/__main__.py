"""python3 validation/compare COMMAND ...: the comparer's command line
(cli.py). Run as a folder, Python puts the folder itself first on the path,
where its modules would pass for top-level ones (and shadow any of the
same name): its parent goes there instead, so that they are the package's."""
import os
import sys

sys.path[0] = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True  # the source tree stays as it was checked out

from compare.cli import main  # noqa: E402  (the path first)

sys.exit(main(sys.argv))
