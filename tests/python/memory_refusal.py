"""What a size the memory budget refuses says: what was asked for and how much room there was."""
import re

SIZE = r"\d+ bytes( \(\d+\.\d [KMGTPE]iB\))?"


def refused_for(purpose):
    """An anchored pattern for the MemoryError message of a refused size for `purpose`."""
    return rf"^requested ({SIZE}|more bytes than a size can count) for {re.escape(purpose)}; about {SIZE} available$"
