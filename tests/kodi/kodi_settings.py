"""Changing the add-on's settings inside a running Kodi, as a user's save does.

A script add-on of the stage's own, put in the session's home before Kodi starts, sets the
settings that it is run with through xbmcaddon (Addons.ExecuteAddon), and logs a line once it is
done. Kodi's dialogs are answered through Input.Select, as a user presses OK.
"""
import itertools
import os

from kodi_session import poll

SETTER = "script.tavrotv.test.setsetting"
TARGET = "pvr.tavrotv"
# Kodi's own window ids: the dialog that asks whether to enable an add-on found on disk, and the
# one that tells that an add-on needs to restart.
YES_NO_DIALOG = 10100
OK_DIALOG = 12002

ADDON_XML = f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<addon id="{SETTER}" name="Tavro TV stage: set a setting" version="1.0.0" provider-name="tests">
  <requires>
    <import addon="xbmc.python" version="3.0.0"/>
  </requires>
  <extension point="xbmc.python.script" library="default.py"/>
  <extension point="xbmc.addon.metadata">
    <summary lang="en_GB">Sets settings of {TARGET} for the Kodi stage</summary>
    <platform>all</platform>
  </extension>
</addon>
"""

# Run with NAME=VALUE arguments and a last argument that names the run in the log line.
SCRIPT = f"""import sys
import xbmc
import xbmcaddon

*pairs, run = sys.argv[1:]
addon = xbmcaddon.Addon("{TARGET}")
for pair in pairs:
    name, value = pair.split("=", 1)
    addon.setSetting(name, value)
xbmc.log("tavro stage setter: " + run + " done", xbmc.LOGINFO)
"""

_runs = itertools.count(1)


def install_setter(session):
    """Puts the setter in the session's home; call before session.start()."""
    folder = os.path.join(session.home, ".kodi", "addons", SETTER)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "addon.xml"), "w") as file:
        file.write(ADDON_XML)
    with open(os.path.join(folder, "default.py"), "w") as file:
        file.write(SCRIPT)


def enable_setter(session):
    """An add-on put in by hand starts disabled; call after session.enable_addon(). Kodi asks
    about each such add-on in a dialog of its own, which a user would close."""
    session.rpc.call("Addons.SetAddonEnabled", {"addonid": SETTER, "enabled": True})

    def closed():
        if current_window(session) != YES_NO_DIALOG:
            return True
        session.rpc.call("Input.Back")
        return False
    poll("Kodi's questions about the add-ons found to close", closed, timeout=10)


def set_settings(session, **values):
    """Starts the setter with the values; the name of its done line in Kodi's log."""
    run = f"run {next(_runs)}"
    params = [f"{name}={value}" for name, value in values.items()] + [run]
    session.rpc.call("Addons.ExecuteAddon", {"addonid": SETTER, "params": params})
    return f"tavro stage setter: {run} done"


def current_window(session):
    return session.rpc.call("GUI.GetProperties", {"properties": ["currentwindow"]})[
        "currentwindow"]["id"]


def press_ok_on_dialog(session, window=OK_DIALOG):
    """Waits for Kodi's dialog and presses OK on its focused button, as a user would."""
    poll(f"Kodi's dialog {window}", lambda: current_window(session) == window, timeout=20)
    session.rpc.call("Input.Select")
    poll(f"Kodi's dialog {window} to close", lambda: current_window(session) != window,
         timeout=10)


def save_pressing_ok(session, timeout=60, **values):
    """Saves the values with the setter, and presses OK on each dialog that Kodi shows meanwhile,
    as a user would, until the save has ended; how many dialogs there were. Kodi's log tells when
    a dialog has closed, so that no press goes to what is under it."""
    seen = len(session.log())
    done = set_settings(session, **values)
    pressed = 0

    def saved():
        nonlocal pressed
        log = session.log()[seen:]
        if done in log:
            return True
        if log.count("Window Deinit (DialogConfirm.xml)") == pressed and \
                current_window(session) == OK_DIALOG:
            session.rpc.call("Input.Select")
            pressed += 1
        return False
    poll("end of the save, OK pressed on each of Kodi's dialogs", saved, timeout=timeout)
    return pressed

