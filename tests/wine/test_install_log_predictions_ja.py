#!/usr/bin/env python3
"""The generated logs of test_install_log_predictions.py under ja_JP.UTF-8: code page 932 both ways, kanji whose second byte is a backslash's."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winetest  # noqa: E402
import test_install_log_predictions as predictions  # noqa: E402


class GeneratedLogs(winetest.WineTestCase, predictions.GeneratedLogs):
    def test_check_predicts_what_the_exe_does_with_generated_logs(self):
        self.check_generated_logs()


if __name__ == "__main__":
    winetest.main(locale="ja_JP.UTF-8")
