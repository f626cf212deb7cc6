#!/usr/bin/env python3
"""The manual pages keep up with the programs' --help.

roundbench-cli.1 needs a section `.SS <command>` for every command of `roundbench-cli --help`;
every option that `roundbench-cli <command> --help` names must appear in that section or in the
page's OPTIONS section (the options of every command), except those its exit-status block names,
which belong in EXIT STATUS; and every option of the top-level help
somewhere in the page. roundbench.1 must name every option of `roundbench --help`. Both pages
list every exit status their program's help lists. The paragraphs of the help that the pages take
from it when they are built (what each command prints, its examples, the exit statuses, what is
checked of the files) must stand in them word for word: in the command's section, in EXAMPLES, in
EXIT STATUS, in DESCRIPTION. The failure message says, per page and
section, what is missing.
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")


def run_help(program, *arguments, flag="--help"):
    run = subprocess.run([program, *arguments, flag], capture_output=True, text=True,
                         env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"})
    if run.returncode != 0:
        sys.exit(f"FAIL: {program} {' '.join(arguments)} {flag} exits {run.returncode}: {run.stderr}")
    return run.stdout


def options_named(text):
    return set(OPTION.findall(text))


def exit_statuses(help_text):
    block = help_text.split("Exit status:", 1)
    if len(block) < 2:
        return set()
    statuses = set()
    for line in block[1].splitlines()[1:]:
        match = re.match(r"\s+(\d+)\s\s", line)
        if match:
            statuses.add(match.group(1))
        elif line and not line.startswith("     "):
            break
    return statuses


def split_exit_statuses(help_text):
    """The help without its "Exit status:" block, and that block (its indented lines)."""
    before, heading, after = help_text.partition("Exit status:")
    lines = after.splitlines(keepends=True)
    end = 1
    while end < len(lines) and lines[end].startswith("  "):
        end += 1
    return before + "".join(lines[end:]), heading + "".join(lines[:end])


def commands_of(help_text):
    """The commands the summary of --help lists under Commands:, a line each, name first."""
    after = help_text.split("\nCommands:\n", 1)
    if len(after) < 2:
        return []
    block = after[1].split("\n\n", 1)[0]
    return re.findall(r"^  ([a-z][a-z0-9-]*)  ", block, re.M)


def page_sections(path):
    """The page's text by section, roff escapes and fonts removed: {'OPTIONS': ..., 'SS validate': ...}."""
    sections = {"": ""}
    current = ""
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith('.\\"'):
                continue
            line = re.sub(r"\\f[BIRP]|\\f\[[A-Z]*\]|\\&", "", line).replace("\\-", "-")
            line = line.replace("\\(+-", "\u00b1").replace("\\e", "\\")
            heading = re.match(r'\.(SH|SS)\s+"?([^"\n]*)"?', line)
            if heading:
                current = heading.group(2).strip() if heading.group(1) == "SH" else "SS " + heading.group(2).strip()
                sections.setdefault(current, "")
                continue
            sections[current] += line
    return sections


def words(text):
    """The words of a text or of a page's section, without the requests that only lay it out
    (.TP, .PP) and with an exit status's ".B N" as N, so that a paragraph reads the same in both."""
    text = re.sub(r"^\.(TP|PP|EX|EE)$", "", text, flags=re.M)
    text = re.sub(r"^\.B (\d+)$", r"\1", text, flags=re.M)
    return " ".join(text.split())


def help_paragraph(help_text, heading):
    """The block of the help under `heading` ("Output of rank:", "Exit status:") up to the next
    blank line, without the heading and without the progress line's sentence that follows a
    command's output (the pages say that in their own words)."""
    block = help_text.split(heading + "\n", 1)
    if len(block) < 2:
        return ""
    return block[1].split("\n\n", 1)[0].split("\n  While a run goes on", 1)[0]


def lacks_paragraph(section, help_text, heading):
    paragraph = words(help_paragraph(help_text, heading))
    return not paragraph or paragraph not in words(section)


def statuses_listed(sections):
    return set(re.findall(r"^\.B (\d+)$", sections.get("EXIT STATUS", ""), re.M))


def main():
    if len(sys.argv) not in (5, 7):
        sys.exit("usage: check_man_options.py ROUNDBENCH-CLI ROUNDBENCH-CLI.1 ROUNDBENCH ROUNDBENCH.1 "
                 "[ROUNDBENCH-UNIT ROUNDBENCH-UNIT.1]")
    cli, cli_page, window, window_page = sys.argv[1:5]
    problems = []

    sections = page_sections(cli_page)
    whole = "".join(sections.values())
    top = run_help(cli)
    if missing := sorted(options_named(top) - options_named(whole)):
        problems.append(f"{cli_page}: missing {', '.join(missing)} (named by `roundbench-cli --help`)")
    commands = commands_of(top)
    if not commands:
        problems.append("`roundbench-cli --help` lists no commands under Commands:")
    common = options_named(sections.get("OPTIONS", ""))
    for command in commands:
        section = sections.get("SS " + command)
        if section is None:
            problems.append(f"{cli_page}: no section `.SS {command}` for the command {command}")
            continue
        command_help = run_help(cli, command)
        if lacks_paragraph(section, command_help, f"Output of {command}:"):
            problems.append(f"{cli_page}: the {command} section lacks the help's \"Output of {command}:\" "
                            f"word for word")
        if lacks_paragraph(sections.get("EXAMPLES", ""), command_help, f"Examples of {command}:"):
            problems.append(f"{cli_page}: EXAMPLES lacks the help's \"Examples of {command}:\" word for word")
        body, statuses = split_exit_statuses(command_help)
        if missing := sorted(options_named(body) - options_named(section) - common):
            problems.append(f"{cli_page}: the {command} section (and OPTIONS) lacks {', '.join(missing)} "
                            f"(named by `roundbench-cli {command} --help`)")
        if missing := sorted(options_named(statuses) - options_named(sections.get("EXIT STATUS", ""))):
            problems.append(f"{cli_page}: EXIT STATUS lacks {', '.join(missing)} "
                            f"(named by the exit statuses of `roundbench-cli {command} --help`)")
    all_help = run_help(cli, flag="--help-all")
    if missing := sorted(exit_statuses(all_help) - statuses_listed(sections)):
        problems.append(f"{cli_page}: EXIT STATUS lacks {', '.join(missing)} (listed by `roundbench-cli --help-all`)")
    if lacks_paragraph(sections.get("EXIT STATUS", ""), all_help, "Exit status:"):
        problems.append(f"{cli_page}: EXIT STATUS lacks the help's \"Exit status:\" word for word")
    if lacks_paragraph(sections.get("DESCRIPTION", ""), all_help, "Files:"):
        problems.append(f"{cli_page}: DESCRIPTION lacks the help's \"Files:\" word for word")

    # The window's page, and the static unit program's: their OPTIONS and EXIT STATUS.
    for program, page in [(window, window_page), *zip(sys.argv[5::2], sys.argv[6::2])]:
        sections_of_page = page_sections(page)
        help_text = run_help(program)
        name = program.rsplit("/", 1)[-1]
        if missing := sorted(options_named(help_text) - options_named(sections_of_page.get("OPTIONS", ""))):
            problems.append(f"{page}: OPTIONS lacks {', '.join(missing)} (named by `{name} --help`)")
        if missing := sorted(exit_statuses(help_text) - statuses_listed(sections_of_page)):
            problems.append(f"{page}: EXIT STATUS lacks {', '.join(missing)} (listed by `{name} --help`)")
        if name == "roundbench-unit":
            if lacks_paragraph("".join(sections_of_page.values()), help_text, "Output of unit:"):
                problems.append(f"{page}: lacks the help's \"Output of unit:\" word for word")
            if lacks_paragraph(sections_of_page.get("EXAMPLES", ""), help_text, "Examples of unit:"):
                problems.append(f"{page}: EXAMPLES lacks the help's \"Examples of unit:\" word for word")
            if lacks_paragraph(sections_of_page.get("EXIT STATUS", ""), help_text, "Exit status:"):
                problems.append(f"{page}: EXIT STATUS lacks the help's \"Exit status:\" word for word")

    if problems:
        print("FAIL: the manual pages have fallen behind --help:")
        print("\n".join("  " + problem for problem in problems))
        return 1
    print(f"ok: {len(commands)} commands; every option and exit status of --help is in the pages")
    return 0


if __name__ == "__main__":
    sys.exit(main())
