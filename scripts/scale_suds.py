#!/usr/bin/env python3
"""Scale every stored sud placement of a cleaning target's template by one factor.

    scripts/scale_suds.py content/Resources/Prefabs/Targets/ToyCar.json 2.0

`lather design` fires suds small enough that a dense layer sticks (larger ones bounce off
each other and leave gaps); scaling them up afterwards closes the layer so the suds hide the
object at the end of soaping. Positions and everything else in the file are kept.
"""
import json
import math
import sys


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        fail("usage: scale_suds.py TEMPLATE.json FACTOR")
    path = sys.argv[1]
    try:
        factor = float(sys.argv[2])
    except ValueError:
        fail(f"FACTOR: not a number: {sys.argv[2]!r}")
    if not (math.isfinite(factor) and 0.0 < factor <= 10.0):
        fail(f"FACTOR: must be above 0 and at most 10, got {factor}")
    try:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
    except (OSError, ValueError) as e:
        fail(f"{path}: {e}")
    template = document.get("template") if isinstance(document, dict) else None
    components = template.get("components") if isinstance(template, dict) else None
    target = next((c for c in components or [] if isinstance(c, dict) and c.get("type") == "CleaningTarget"), None)
    if target is None:
        fail(f"{path}: template/components: no CleaningTarget at the root")
    placements = target.get("fields", {}).get("m_soapBubbleData")
    if not isinstance(placements, list) or not placements:
        fail(f"{path}: {template.get('name', 'template')}: m_soapBubbleData: no placements to scale")
    for i, p in enumerate(placements):
        scale = p.get("SoapBubbleScale") if isinstance(p, dict) else None
        if not (isinstance(scale, list) and len(scale) == 3 and all(isinstance(v, (int, float)) for v in scale)):
            fail(f"{path}: m_soapBubbleData[{i}]: SoapBubbleScale: expected three numbers")
        p["SoapBubbleScale"] = [float(f"{v * factor:.7g}") for v in scale]
    with open(path, "w", encoding="utf-8") as f:
        json.dump(document, f, indent=2)
        f.write("\n")
    print(f"{path}: {len(placements)} placements scaled by {factor:g}")


if __name__ == "__main__":
    main()
