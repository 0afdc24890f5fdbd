"""What a Windows shortcut (.lnk, the Shell Link Binary File Format) starts: the local path of
its link information, which the shell writes for a target on a local drive."""

import struct


def target(path: str) -> str:
    with open(path, "rb") as f:
        data = f.read()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C:
        raise ValueError(f"{path} is not a shortcut")
    flags, = struct.unpack_from("<I", data, 0x14)
    offset = header_size
    if flags & 0x1:  # HasLinkTargetIDList: skip the item ID list
        id_list_size, = struct.unpack_from("<H", data, offset)
        offset += 2 + id_list_size
    if not flags & 0x2:  # HasLinkInfo
        raise ValueError(f"{path} has no link information")
    info_header_size, = struct.unpack_from("<I", data, offset + 4)
    base_path_offset, = struct.unpack_from("<I", data, offset + 0x10)
    if info_header_size >= 0x24:  # a Unicode local path is there too
        unicode_offset, = struct.unpack_from("<I", data, offset + 0x1C)
        start = offset + unicode_offset
        end = start
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[start:end].decode("utf-16-le")
    start = offset + base_path_offset
    return data[start:data.index(b"\0", start)].decode("latin-1")
