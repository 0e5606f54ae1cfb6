"""The verdicts as JUnit XML: one testcase per case and mode, each figure a
property, and a suite of one error for a run whose frames could not be
taken."""
import xml.etree.ElementTree as ET

from .measures import BY_NAME, describe, figure_text


def junit_verdict(row, expected):
    """The JUnit kind of a row: "passed", "failure" (a frame wrong, or
    expected to fail and holding), "skipped" (a failure the GL is known
    for: neither a pass nor news), or "error" (the frame could not be
    judged), with its message."""
    key = (row["case"], row["mode"])
    figures = describe(row["figures"]) if row["figures"] is not None else row["verdict"]
    if row["figures"] is None and row["verdict"] not in ("holds", "FAILS"):
        return "error", f"{row['verdict']}"
    if row["verdict"] != "holds" and key in expected:
        return "skipped", f"expected on this GL: {expected[key]}; {figures}"
    if row["verdict"] != "holds":
        return "failure", f"{row['verdict']}: {figures}"
    if key in expected:
        return "failure", f"expected to fail on this GL ({expected[key]}) but holds: {figures}"
    return "passed", figures


def write_junit(path, name, rows, expected):
    """One testcase per case and mode, each figure a property."""
    suite = ET.Element("testsuite", name=f"validate.{name}", tests=str(len(rows)))
    counts = {"failure": 0, "skipped": 0, "error": 0, "passed": 0}
    for r in rows:
        test = ET.SubElement(suite, "testcase", classname=f"validate.{name}", name=f"{r['case']} {r['mode']}")
        properties = ET.SubElement(test, "properties")
        ET.SubElement(properties, "property", name="verdict", value=r["verdict"])
        for measure_name, value in (r["figures"] or {}).items():
            ET.SubElement(properties, "property", name=measure_name, value=figure_text(BY_NAME[measure_name], value))
        kind, message = junit_verdict(r, expected)
        counts[kind] += 1
        if kind == "passed":
            ET.SubElement(test, "system-out").text = message
        else:
            ET.SubElement(test, kind, message=message)
    suite.set("failures", str(counts["failure"]))
    suite.set("skipped", str(counts["skipped"]))
    suite.set("errors", str(counts["error"]))
    ET.ElementTree(suite).write(path, encoding="utf-8", xml_declaration=True)


def write_junit_error(path, name, message):
    """A suite of one case in error, for a run whose frames could not be
    taken."""
    suite = ET.Element("testsuite", name=f"validate.{name}", tests="1", failures="0", skipped="0", errors="1")
    test = ET.SubElement(suite, "testcase", classname=f"validate.{name}", name="frames")
    ET.SubElement(test, "error", message=message)
    ET.ElementTree(suite).write(path, encoding="utf-8", xml_declaration=True)
