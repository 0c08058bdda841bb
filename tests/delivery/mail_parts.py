"""Reads a message file as a mail program would, with Python's email package, and prints what it
found as one JSON object:
  defects       the names of the parser's complaints, for the message and every part
  headers       [name, value] of the top part in order; values unfolded and decoded
  preamble      the text before the first part
  parts         per part: type, charset, filename, disposition, encoding, and either "text"
                (decoded text) or "data" (the decoded bytes, in Base64)
  longest_line  octets of the longest line, CR LF not counted
  bare_line_ends  CR or LF bytes that are not part of a CR LF
"""
import base64
import email
import email.policy
import json
import sys


def defects_of(message):
    return [type(defect).__name__ for defect in message.defects]


def main():
    with open(sys.argv[1], "rb") as source:
        raw = source.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    defects = defects_of(message)
    parts = []
    for part in message.iter_parts() if message.is_multipart() else []:
        defects += defects_of(part)
        entry = {
            "type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "filename": part.get_filename(),
            "disposition": part.get_content_disposition(),
            "encoding": part.get("Content-Transfer-Encoding"),
        }
        if part.get_content_maintype() == "text":
            entry["text"] = part.get_content()
        else:
            entry["data"] = base64.b64encode(part.get_content()).decode("ascii")
        parts.append(entry)
    lines = raw.split(b"\r\n")
    json.dump({
        "defects": defects,
        "headers": [[name, str(value)] for name, value in message.items()],
        "preamble": message.preamble,
        "parts": parts,
        "longest_line": max(len(line) for line in lines),
        "bare_line_ends": sum(line.count(b"\r") + line.count(b"\n") for line in lines),
    }, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
