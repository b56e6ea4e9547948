#!/usr/bin/env python3
"""Fails on an include that runs against the source tree's layers.

The layers, lowest first: a file may include its own layer and the ones below it. Every folder of src/ui that is
not named below is an area of the window (the shell that hosts the tabs is one of them). An area reaches another
area only through the headers that area offers (OFFERS), and the application layer only through its routes
(APP_ROUTES). The application layer builds every page, so it may include anything.

Usage: layer_includes.py <source root>
"""
import os
import re
import sys

# (layer, folders under src/) — lowest first.
LAYERS = [
    ("core", ["core"]),
    ("theme", ["ui/theme"]),
    ("kit", ["ui/kit"]),
    ("area", None),  # every other folder of src/ui
    ("app", ["ui/app"]),
]

# What the application layer offers the areas: its navigator, its page routes and the long-lived objects.
APP_ROUTES = {"app/app_navigator.h", "app/app_pages.h", "app/page_route.h", "app/app_objects.h"}

# What each area offers the others (headers by file name). Anything else in an area is its own business.
OFFERS = {
    "account": {"account_section.h"},
    "checkins": {"checkin_screen.h"},
    "focus": {"focus_timer_card.h", "focus_stats_screen.h", "focus_finished.h", "focus_session_editor.h"},
    "items": {"item_detail_controller.h", "item_commands.h", "item_editor_sheet.h", "item_form_controls.h",
              "quick_add_bar.h", "quick_add_sheet.h", "quadrant_tag.h", "breakdown_sheet.h", "item_search_page.h"},
    "moments": {"moments_screen.h", "life_quotes_editor_sheet.h"},
    "plans": {"wish_plan_route.h", "wishes_section.h", "plan_adjust_sheet.h", "plan_task_actions.h", "wish_tag.h"},
    "schedule": {"schedule_screen.h"},
    "settings": {"settings_screen.h", "settings_groups.h", "legal_document_screen.h"},
    "shared": {"shared_list_entry_card.h", "shared_today_strip.h"},
    "shell": {"home_tabs.h", "tab_title_bar.h", "inspiration_entry_button.h", "settings_nav_button.h"},
    "today": {"today_screen.h", "today_nav.h"},
    "todo": {"capture_screen.h", "matrix_screen.h"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(rel):
    """(layer name, rank, area) of a path relative to src/."""
    for rank, (name, folders) in enumerate(LAYERS):
        if folders and any(rel == f or rel.startswith(f + "/") for f in folders):
            return name, rank, None
    if rel.startswith("ui/"):
        area = rel.split("/")[1]
        return "area", [n for n, _ in LAYERS].index("area"), area
    return None, None, None


def main():
    src = os.path.join(sys.argv[1] if len(sys.argv) > 1 else ".", "src")
    roots = [os.path.join(src, "core"), os.path.join(src, "ui")]
    faults = []
    for dirpath, _, names in os.walk(os.path.join(src)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src)
            layer, rank, area = layer_of(rel)
            if layer is None:
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for inc in INCLUDE.findall(text):
                target = None
                for base in [dirpath] + roots:
                    cand = os.path.normpath(os.path.join(base, inc))
                    if os.path.isfile(cand):
                        target = cand
                        break
                if target is None:
                    continue
                trel = os.path.relpath(target, src)
                tlayer, trank, tarea = layer_of(trel)
                if tlayer is None:
                    continue
                uirel = os.path.relpath(target, os.path.join(src, "ui"))
                if tlayer == "app" and layer in ("area", "shell") and uirel in APP_ROUTES:
                    continue
                if layer == "app":
                    continue
                if trank > rank:
                    faults.append(f"{rel}: {layer} includes {tlayer} ({inc})")
                elif tarea and area != tarea and os.path.basename(target) not in OFFERS.get(tarea, ()):
                    faults.append(f"{rel}: includes {inc}, which the {tarea} area does not offer")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers (see the table in {os.path.basename(__file__)})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
