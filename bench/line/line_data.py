"""The line benchmarks' data: a subscriber's catalogue and a week of guide around now, as files
for the fake service's --catalogue and --guide.

    line_data.py FOLDER [--now UNIXTIME]

Writes FOLDER/catalogue.json (300 TV channels, ids 1001 to 1300, in 12 groups of 25) and
FOLDER/guide/CID_DDMMYY.json for each channel and each UTC date from 3 days before now to 3
days after: contiguous programmes of 30 to 60 minutes, each with a description that the add-on
does not read, as the service's answers carry more than the title and times, so that a date's
answer is about 11 KB. The same now gives the same files.
"""
import argparse
import json
import os
import random
import time

CHANNELS = 300
GROUPS = 12
FIRST_ID = 1001
DAYS_AROUND = 3
DAY = 86400
GROUP_NAMES = ["News", "Sport", "Films", "Series", "Kids", "Music", "Documentaries",
               "Новости", "Ειδήσεις", "Cinéma", "Regional", "International"]
TITLES = ["News", "Weather", "Morning Show", "Live Football", "Documentary: Oceans",
          "Le Journal de 20h", "Ciné-club: À bout de souffle", "Новости", "Вечерний выпуск",
          "Ειδήσεις", "新闻联播", "天気予報", "Quiz Night", "Cooking with Friends", "Late Movie"]
WORDS = ("the a of and in on with from about their new old city river season team story "
         "night morning live report guests music film history science world").split()


def catalogue():
    per_group = CHANNELS // GROUPS
    groups = []
    for g in range(GROUPS):
        channels = [{"id": str(FIRST_ID + g * per_group + i),
                     "name": f"{GROUP_NAMES[g]} {i + 1:02d}", "is_video": 1}
                    for i in range(per_group)]
        groups.append({"id": str(g + 1), "name": GROUP_NAMES[g], "channels": channels})
    return {"groups": groups}


def description(dice):
    text = " ".join(dice.choice(WORDS) for _ in range(dice.randint(42, 54)))
    return text[0].upper() + text[1:] + "."


def guide_files(folder, now):
    """One file per channel and date; returns the count and the mean size of a date's answer."""
    first_day = (now // DAY - DAYS_AROUND) * DAY
    last_end = (now // DAY + DAYS_AROUND + 1) * DAY
    sizes = []
    for cid in range(FIRST_ID, FIRST_ID + CHANNELS):
        dice = random.Random(cid * 1000003 + first_day // DAY)
        days = {}
        start = first_day
        while start < last_end:
            end = start + dice.randint(30, 60) * 60
            days.setdefault(start // DAY, []).append({
                "progname": dice.choice(TITLES), "ut_start": start, "ut_end": end,
                "descr": description(dice)})
            start = end
        for day, programmes in days.items():
            text = json.dumps({"epg": programmes}, ensure_ascii=False, separators=(",", ":"))
            name = time.strftime("%d%m%y", time.gmtime(day * DAY))
            with open(os.path.join(folder, f"{cid}_{name}.json"), "w", encoding="utf-8") as f:
                f.write(text)
            sizes.append(len(text.encode("utf-8")))
    return len(sizes), sum(sizes) / len(sizes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--now", type=int, default=int(time.time()))
    args = parser.parse_args()
    guide = os.path.join(args.folder, "guide")
    os.makedirs(guide, exist_ok=True)
    with open(os.path.join(args.folder, "catalogue.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue(), f, ensure_ascii=False)
    files, mean = guide_files(guide, args.now)
    print(f"line_data.py: {CHANNELS} channels in {GROUPS} groups, {files} guide files,"
          f" {mean / 1000:.1f} KB a date's answer")


if __name__ == "__main__":
    main()
