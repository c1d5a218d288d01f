"""Reads a received message with Python's standard mail parser and writes what a mail reader sees
into a folder: "headers" (From, To, Subject, the date's UTC offset in minutes, the parser's
defects) and each leaf part's decoded content as part<N> with its type and file name in
"parts"."""

import email
import email.policy
import email.utils
import os
import sys


def main():
    source, folder = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    os.makedirs(folder, exist_ok=True)
    date = email.utils.parsedate_to_datetime(message["Date"])
    defects = [type(d).__name__ for d in message.defects]
    with open(os.path.join(folder, "headers"), "w") as f:
        f.write("From: %s\n" % message["From"])
        f.write("To: %s\n" % message["To"])
        f.write("Subject: %s\n" % message["Subject"])
        f.write("Offset: %d\n" % (date.utcoffset().total_seconds() // 60))
        f.write("Defects: %s\n" % ",".join(defects))
    with open(os.path.join(folder, "parts"), "w") as f:
        for n, part in enumerate(p for p in message.walk() if not p.is_multipart()):
            payload = part.get_payload(decode=True)
            with open(os.path.join(folder, "part%d" % n), "wb") as out:
                out.write(payload)
            f.write("%s %s %s\n" % (part.get_content_type(), part.get_filename() or "-",
                                    ",".join(type(d).__name__ for d in part.defects) or "-"))


if __name__ == "__main__":
    main()
