// level 0
levels.push({number: 0, layers: 1});
// level 1
levels.push({number: 1, layers: 2});
// level 2
levels.push({number: 2, layers: 3});
// level 3
levels.push({number: 3, layers: 4});
// level 4
levels.push({number: 4, layers: 5});
// level 5
levels.push({number: 5, layers: 1});
// level 6
levels.push({number: 6, layers: 2});
// level 7
levels.push({number: 7, layers: 3});
// level 8
levels.push({number: 8, layers: 4});
// level 9
levels.push({number: 9, layers: 5});
// level 10
levels.push({number: 10, layers: 1});
// level 11
levels.push({number: 11, layers: 2});
// level 12
levels.push({number: 12, layers: 3});
// level 13
levels.push({number: 13, layers: 4});
// level 14
levels.push({number: 14, layers: 5});
// level 15
levels.push({number: 15, layers: 1});
// level 16
levels.push({number: 16, layers: 2});
// level 17
levels.push({number: 17, layers: 3});
// level 18
levels.push({number: 18, layers: 4});
// level 19
levels.push({number: 19, layers: 5});
// level 20
levels.push({number: 20, layers: 1});
// level 21
levels.push({number: 21, layers: 2});
// level 22
levels.push({number: 22, layers: 3});
// level 23
levels.push({number: 23, layers: 4});
// level 24
levels.push({number: 24, layers: 5});
// level 25
levels.push({number: 25, layers: 1});
// level 26
levels.push({number: 26, layers: 2});
// level 27
levels.push({number: 27, layers: 3});
// level 28
levels.push({number: 28, layers: 4});
// level 29
levels.push({number: 29, layers: 5});
// level 30
levels.push({number: 30, layers: 1});
// level 31
levels.push({number: 31, layers: 2});
// level 32
levels.push({number: 32, layers: 3});
// level 33
levels.push({number: 33, layers: 4});
// level 34
levels.push({number: 34, layers: 5});
// level 35
levels.push({number: 35, layers: 1});
// level 36
levels.push({number: 36, layers: 2});
// level 37
levels.push({number: 37, layers: 3});
// level 38
levels.push({number: 38, layers: 4});
// level 39
levels.push({number: 39, layers: 5});
