"""The web tests' verdicts: each check that fails is named as it fails, and the count decides the status."""

failures = []


def check(condition, what):
    """condition, with what named as a failure when it does not hold."""
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")
    return condition


def fail(what):
    check(False, what)


def verdict():
    """The test's status: 1 with the failures counted, 0 when every check held."""
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("every check holds")
    return 0
