株式会社
kabushiki
ファイル
ファイル(file)
colour
color
