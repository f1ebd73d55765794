"""Window style bits, and readable differences between two style values."""

WS = {
    "WS_POPUP": 0x80000000, "WS_CHILD": 0x40000000, "WS_MINIMIZE": 0x20000000,
    "WS_VISIBLE": 0x10000000, "WS_DISABLED": 0x08000000, "WS_CLIPSIBLINGS": 0x04000000,
    "WS_CLIPCHILDREN": 0x02000000, "WS_MAXIMIZE": 0x01000000, "WS_BORDER": 0x00800000,
    "WS_DLGFRAME": 0x00400000, "WS_VSCROLL": 0x00200000, "WS_HSCROLL": 0x00100000,
    "WS_SYSMENU": 0x00080000, "WS_THICKFRAME": 0x00040000,
    "WS_MINIMIZEBOX/WS_GROUP": 0x00020000, "WS_MAXIMIZEBOX/WS_TABSTOP": 0x00010000,
}
WS_POPUP = 0x80000000
WS_CHILD = 0x40000000
WS_MINIMIZE = 0x20000000
WS_VISIBLE = 0x10000000
WS_DISABLED = 0x08000000
WS_CLIPSIBLINGS = 0x04000000
WS_CLIPCHILDREN = 0x02000000
WS_MAXIMIZE = 0x01000000
WS_CAPTION = 0x00C00000
WS_VSCROLL = 0x00200000
WS_HSCROLL = 0x00100000
WS_SYSMENU = 0x00080000
WS_THICKFRAME = 0x00040000
WS_MINIMIZEBOX = 0x00020000
WS_MAXIMIZEBOX = 0x00010000
WS_TABSTOP = 0x00010000
WS_GROUP = 0x00020000

WS_EX = {
    "WS_EX_DLGMODALFRAME": 0x1, "WS_EX_NOPARENTNOTIFY": 0x4, "WS_EX_TOPMOST": 0x8,
    "WS_EX_ACCEPTFILES": 0x10, "WS_EX_TRANSPARENT": 0x20, "WS_EX_MDICHILD": 0x40,
    "WS_EX_TOOLWINDOW": 0x80, "WS_EX_WINDOWEDGE": 0x100, "WS_EX_CLIENTEDGE": 0x200,
    "WS_EX_CONTEXTHELP": 0x400, "WS_EX_RIGHT": 0x1000, "WS_EX_RTLREADING": 0x2000,
    "WS_EX_LEFTSCROLLBAR": 0x4000, "WS_EX_CONTROLPARENT": 0x10000, "WS_EX_STATICEDGE": 0x20000,
    "WS_EX_APPWINDOW": 0x40000, "WS_EX_LAYERED": 0x80000, "WS_EX_NOACTIVATE": 0x8000000,
}
WS_EX_TOPMOST = 0x8
WS_EX_TOOLWINDOW = 0x80
WS_EX_CLIENTEDGE = 0x200
WS_EX_APPWINDOW = 0x40000

SS_LEFTNOWORDWRAP = 0xC
SS_NOPREFIX = 0x80
BS_PUSHBUTTON = 0x0
BS_TYPEMASK = 0xF
ES_MULTILINE = 0x4
ES_AUTOVSCROLL = 0x40
ES_AUTOHSCROLL = 0x80
ES_READONLY = 0x800


def names(bits, table):
    """The names of the bits set in `bits` (the high word only for WS_ tables)."""
    out = [n for n, v in table.items() if bits & v == v and v]
    rest = bits
    for v in table.values():
        rest &= ~v
    if rest:
        out.append("0x%x" % rest)
    return out


def diff(seen, expected, table, low_mask=0):
    """'' when equal; otherwise which bits are missing and which are extra."""
    if seen == expected:
        return ""
    high = ~low_mask & 0xFFFFFFFF
    missing, extra = expected & ~seen, seen & ~expected
    parts = []
    if missing:
        parts.append("missing %s" % (names(missing & high, table) + (
            ["low bits 0x%x" % (missing & low_mask)] if missing & low_mask else [])))
    if extra:
        parts.append("extra %s" % (names(extra & high, table) + (
            ["low bits 0x%x" % (extra & low_mask)] if extra & low_mask else [])))
    return "expected 0x%08x, seen 0x%08x: %s" % (expected, seen, "; ".join(parts))
